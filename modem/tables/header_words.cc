/*
 * Compares header texts word by word, in any case, whatever blanks separate the words. Words
 * splits a text on the bytes SpaceAt reports. SameWords, StartsWithWords and EndsWithWords check
 * word counts, then WordsAt compares word by word through SameWord, which also takes "stats" and
 * "status" as one word.
 */
#include "modem/tables/header_words.h"

#include <vector>

#include "modem/ascii_text.h"

namespace {

// What may stand between two words: ASCII blanks and the no-break space,
// as UTF-8 (cell texts) or as a windows-1252 byte.
std::size_t SpaceAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  // Covers space, tab, newlines and every other control byte.
  if (c <= ' ') return 1;
  if (c == 0xA0) return 1;
  if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
    return 2;
  }
  return 0;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of blanks, leading and trailing ones included, give no empty words.
    if (const std::size_t space = SpaceAt(text, i)) {
      i += space;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && SpaceAt(text, i) == 0) ++i;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

// One word in any case; "Stats" and "Status" are one word.
bool SameWord(std::string_view a, std::string_view b) {
  const auto status = [](std::string_view word) {
    return EqualsIgnoringAsciiCase(word, "stats") || EqualsIgnoringAsciiCase(word, "status");
  };
  return EqualsIgnoringAsciiCase(a, b) || (status(a) && status(b));
}

// Whether |phrase|'s words stand in |text|'s from word |first| on.
bool WordsAt(const std::vector<std::string_view>& text, std::size_t first,
             const std::vector<std::string_view>& phrase) {
  for (std::size_t k = 0; k < phrase.size(); ++k) {
    // |text| must hold at least first + phrase.size() words; every caller checks the counts first.
    if (!SameWord(text[first + k], phrase[k])) return false;
  }
  return true;
}

}  // namespace

bool SameWords(std::string_view text, std::string_view phrase) {
  const std::vector<std::string_view> text_words = Words(text);
  const std::vector<std::string_view> phrase_words = Words(phrase);
  // Two texts without words count as the same.
  return text_words.size() == phrase_words.size() && WordsAt(text_words, 0, phrase_words);
}

bool StartsWithWords(std::string_view text, std::string_view phrase) {
  const std::vector<std::string_view> text_words = Words(text);
  const std::vector<std::string_view> phrase_words = Words(phrase);
  // An empty phrase never matches.
  return !phrase_words.empty() && text_words.size() >= phrase_words.size() &&
         WordsAt(text_words, 0, phrase_words);
}

bool EndsWithWords(std::string_view text, std::string_view phrase) {
  const std::vector<std::string_view> text_words = Words(text);
  const std::vector<std::string_view> phrase_words = Words(phrase);
  // "Downstream Bonded Channels" ends with "Bonded Channels": the comparison starts at word 1.
  return !phrase_words.empty() && text_words.size() >= phrase_words.size() &&
         WordsAt(text_words, text_words.size() - phrase_words.size(), phrase_words);
}
