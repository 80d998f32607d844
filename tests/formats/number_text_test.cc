/*
 * Checks the text forms of numbers: ShortestDecimal gives the fewest digits that identify a float,
 * in plain notation for every value shown, while PlainDecimal and SecondsText format doubles.
 */
#include "formats/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NumberTextTest, ShortestPlainDecimalOfAReading) {
  // What the readers make of cells 0.1, 0.2 and -0.3 in 32 bits.
  const Reading residue = 3.973643e-09f;
  const struct {
    const char* name;
    Reading value;
    const char* text;
  } cases[] = {
      {"shortest, not every digit", 38.6f, "38.6"},
      {"negative", -2.3f, "-2.3"},
      {"whole", 44.0f, "44"},
      {"zero has no sign", -0.0f, "0"},
      {"float residue, not an exponent", residue, "0.000000003973643"},
      {"huge, not an exponent", 1e30f, "1000000015047466219876688855040"},
      {"the smallest float", std::numeric_limits<Reading>::denorm_min(),
       "0.000000000000000000000000000000000000000000001"},
  };
  // denorm_min needs one significant digit far past the point, the shortest text that reads back
  // as that float.
  for (const auto& c : cases) EXPECT_EQ(ShortestDecimal(c.value), c.text) << c.name;
}

TEST(NumberTextTest, DoublesAndSeconds) {
  EXPECT_EQ(PlainDecimal(1e15), "1000000000000000");
  EXPECT_EQ(PlainDecimal(0.000001), "0.000001");
  // max is about 1.8e308, so its plain form is 309 integer digits with no fraction.
  EXPECT_EQ(PlainDecimal(std::numeric_limits<double>::max()).size(), 309u);
  EXPECT_EQ(SecondsText(300), "300");
  // SecondsText keeps at most three decimals: 0.0004 becomes 0 and 0.0125 becomes 0.013.
  EXPECT_EQ(SecondsText(0.0004), "0");
  EXPECT_EQ(SecondsText(0.0125), "0.013");
  EXPECT_EQ(SecondsText(3.9e9), "3900000000");
}

}  // namespace
