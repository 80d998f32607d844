// How every family reader compares a page's titles, labels and header cells
// with the phrases it looks for: as words. Firmware of one model writes the
// same phrase in other cases, with other spacing (several blanks, a no-break
// space, a line break) and as "Stats" or "Status" ("Signal Stats
// (Codewords)", "Signal Status (Codewords)").
#pragma once

#include <string_view>

// |text| and |phrase| are the same words.
bool SameWords(std::string_view text, std::string_view phrase);

// |text|'s first words are |phrase|'s (whole words: "Power Level" starts
// "Power Level (dBmV)", not "Power Levels").
bool StartsWithWords(std::string_view text, std::string_view phrase);

// |text|'s last words are |phrase|'s.
bool EndsWithWords(std::string_view text, std::string_view phrase);
