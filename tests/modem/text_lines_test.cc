/*
 * Tests TextLines, a list of UTF-16 lines whose contents live in one shared text, through growth,
 * indexing, clearing, equality, copying and moving.
 */
#include "modem/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a plain vector through begin and end, so the lines can be compared with an expected
// vector.
std::vector<std::u16string> Copy(const TextLines& lines) {
  return std::vector<std::u16string>(lines.begin(), lines.end());
}

TEST(TextLinesTest, LinesSurviveTheTextGrowing) {
  TextLines lines;
  std::vector<std::u16string> expected;
  // Enough lines of varied length to move the text several times.
  for (int i = 0; i < 200; ++i) {
    const std::u16string line(static_cast<std::size_t>(i % 7),
                              static_cast<char16_t>(u'a' + i % 26));
    lines.push_back(line);
    expected.push_back(line);
  }
  EXPECT_EQ(Copy(lines), expected);
  EXPECT_EQ(lines.size(), expected.size());
  EXPECT_EQ(lines[6], u"gggggg");
  EXPECT_EQ(lines[7], u"");
}

TEST(TextLinesTest, ClearedListRefillsWithNothingLeftOver) {
  TextLines lines = {u"first page", u"", u"more"};
  lines.clear();
  EXPECT_TRUE(lines.empty());
  // Clearing must drop the stored text as well as the lines, or the refilled list would carry old
  // characters.
  EXPECT_EQ(lines.text_size(), 0u);
  lines.push_back(u"x");
  EXPECT_EQ(lines, TextLines({u"x"}));
}

TEST(TextLinesTest, EqualityComparesLinesNotJustText) {
  EXPECT_EQ(TextLines({u"ab", u"c"}), TextLines({u"ab", u"c"}));
  // Both lists hold the text abc; only the line boundaries differ. One empty line is not the same
  // as no lines.
  EXPECT_NE(TextLines({u"ab", u"c"}), TextLines({u"a", u"bc"}));
  EXPECT_NE(TextLines({u""}), TextLines());
}

TEST(TextLinesTest, CopiesAndMovesKeepTheLines) {
  TextLines original = {u"one", u"two"};
  TextLines copy = original;
  // Growing the original after the copy must leave the copy's lines as they were.
  original.push_back(u"three");
  EXPECT_EQ(copy, TextLines({u"one", u"two"}));

  TextLines moved = std::move(original);
  EXPECT_EQ(moved, TextLines({u"one", u"two", u"three"}));
  // A moved-from list is empty and still usable.
  EXPECT_TRUE(original.empty());
  original.push_back(u"again");
  EXPECT_EQ(original, TextLines({u"again"}));
}

}  // namespace
