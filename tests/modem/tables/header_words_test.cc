/*
 * Checks the three word-wise comparisons on one table of text and phrase pairs, each case giving
 * the expected result for whole match, prefix and suffix. The cases show that letter case, runs of
 * whitespace, line breaks and no-break spaces are ignored, that Stats and Status count as one
 * word, that a match must end on a word boundary, and that an empty text or phrase never matches.
 */
#include "modem/tables/header_words.h"

#include <gtest/gtest.h>

namespace {

TEST(HeaderWordsTest, PhrasesAreComparedAsWords) {
  struct Case {
    const char* text;
    const char* phrase;
    bool same, starts, ends;
  } const cases[] = {
      {"Signal Stats (Codewords)", "Signal Stats (Codewords)", true, true, true},
      {"Signal Status (Codewords)", "Signal Stats (Codewords)", true, true, true},
      {"SIGNAL  STATUS\t(codewords)", "Signal Stats (Codewords)", true, true, true},
      // A no-break space, as UTF-8 and as a windows-1252 byte.
      {"Signal\xC2\xA0Status (Codewords)", "Signal Stats (Codewords)", true, true, true},
      {"Signal\xA0Status\r\n(Codewords)", "Signal Stats (Codewords)", true, true, true},
      {" Lock Status ", "Lock Status", true, true, true},
      {"Lock Stats", "Lock Status", true, true, true},
      {"Power Level The reading is a snapshot", "Power Level", false, true, false},
      {"Power Levels", "Power Level", false, false, false},
      {"PowerLevel", "Power Level", false, false, false},
      {"Signal Statistics (Codewords)", "Signal Stats (Codewords)", false, false, false},
      {"Modem : Status -> Connection", "Status -> Connection", false, false, true},
      {"", "Power", false, false, false},
      {"Power", "", false, false, false},
  };
  // SCOPED_TRACE labels any failure with the text and phrase of its case.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.phrase);
    EXPECT_EQ(SameWords(c.text, c.phrase), c.same);
    EXPECT_EQ(StartsWithWords(c.text, c.phrase), c.starts);
    EXPECT_EQ(EndsWithWords(c.text, c.phrase), c.ends);
  }
}

}  // namespace
