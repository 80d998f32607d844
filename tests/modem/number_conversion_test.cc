#include "modem/number_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr Extended kUntouched = -12345.0L;

struct AcceptedCase {
  std::string text;
  Extended value;
};

TEST(NumberConversionTest, AcceptsDecimalTextAtExtendedPrecision) {
  const AcceptedCase cases[] = {
      {"38.5", 38.5L},
      {"5", 5.0L},
      {"5.0", 5.0L},
      {"-3.25", -3.25L},
      {"+3.25", 3.25L},
      {"   41.5   ", 41.5L},
      {"5.", 5.0L},
      {".5", 0.5L},
      {"-.5", -0.5L},
      {".", 0.0L},
      {"-0", 0.0L},
      {"0000000000000000000000000041.5", 41.5L},
      {"41.500000000000000000000000000", 41.5L},
      // Exactly the nearest extended value, not a widened double.
      {"0.1", 0.1L},
      {"38.6", 38.6L},
      {"123456789.123456789", 123456789.123456789L},
      {"18446744073709551615", 18446744073709551615.0L},
      {"12345678901234567890123", 12345678901234567890123.0L},
      {"0.000000000000000000000000000001", 1e-30L},
      {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
      // Exponents.
      {"1e3", 1000.0L},
      {"1E3", 1000.0L},
      {"1e+3", 1000.0L},
      {"2.5e-1", 0.25L},
      {"1e", 1.0L},
      {"1e+", 1.0L},
      {"1E-", 1.0L},
      {"1e  ", 1.0L},
      {".e5", 0.0L},
      {"1e39", 1e39L},
      {"1e500", 1e500L},
      {"1e0000000000000000000499", 1e499L},
      {"1e4932", 1e4932L},
      {"0e4999", 0.0L},
      // Underflow is not an error.
      {"1e-4940", 1e-4940L},
      {"1e-4999", 0.0L},
  };
  // The modem writes points: a comma locale reads them the same.
  for (const char separator : {'.', ','}) {
    for (const AcceptedCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "'" << separator << "' " << c.text);
      Extended value = kUntouched;
      ASSERT_TRUE(TextToExtended(c.text, separator, value));
      EXPECT_EQ(value, c.value);
    }
  }
  Extended tenth = kUntouched;
  ASSERT_TRUE(TextToExtended("0.1", '.', tenth));
  EXPECT_NE(tenth, static_cast<Extended>(0.1));
}

TEST(NumberConversionTest, RefusesAnythingElseAndKeepsTheValue) {
  const std::string cases[] = {
      "",
      "   ",
      "+",
      "-",
      "+-1",
      "--1",
      "- 1",
      "e5",
      "E5",
      "\t41.5",
      "41.5\t",
      "\xA0"
      "41.5",
      "41.5\xA0",
      "4 1",
      "1.2.3",
      "1..2",
      "1e5.5",
      "1e--5",
      "1e5e5",
      "1e 5",
      "38.5 dbmv",
      "38.5dB",
      "&nbsp;38",
      "1,000",
      "inf",
      "INF",
      "nan",
      "0x1A",
      "1A",
      // The exponent stops being read at 500; a digit left over is refused.
      "1e5000",
      "0e5000",
      "1e-5000",
      // Overflow.
      "1e4999",
      "2e4932",
      "-1e4999",
      std::string(5000, '9'),
      std::string("\0"
                  "5",
                  2),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    Extended value = kUntouched;
    EXPECT_FALSE(TextToExtended(text, '.', value));
    EXPECT_EQ(value, kUntouched);
  }
}

TEST(NumberConversionTest, IgnoresTextAfterNul) {
  Extended value = kUntouched;
  ASSERT_TRUE(TextToExtended(std::string("38.5\0junk", 9), '.', value));
  EXPECT_EQ(value, 38.5L);
  ASSERT_TRUE(TextToExtended(std::string("3\0"
                                         "8.5",
                                         5),
                             '.', value));
  EXPECT_EQ(value, 3.0L);
}

TEST(NumberConversionTest, KeepsTheSignOfZero) {
  Extended value = kUntouched;
  ASSERT_TRUE(TextToExtended("-0.0", '.', value));
  EXPECT_TRUE(std::signbit(value));
}

struct SeparatorCase {
  char separator;
  std::string text;
  bool accepted;
  Extended value;
};

TEST(NumberConversionTest, ReadsThePointAndTheRegionalSeparator) {
  const SeparatorCase cases[] = {
      // A comma locale reads the modem's points and its own commas alike.
      {',', "38.6", true, 38.6L},
      {',', "38,6", true, 38.6L},
      {',', "  -41.5 ", true, -41.5L},
      {',', "38", true, 38.0L},
      {',', ".5e1", true, 5.0L},
      {',', ",5e1", true, 5.0L},
      {',', "5.", true, 5.0L},
      {',', ".", true, 0.0L},
      {',', ",", true, 0.0L},
      // A separator beyond ASCII passes its low byte: U+066B gives 'k'.
      {'k', "38k5", true, 38.5L},
      {'k', "38.5", true, 38.5L},
      // At most one separator, of either kind.
      {',', "1.000,5", false, 0},
      {',', "1,000.5", false, 0},
      {',', "1,2,3", false, 0},
      {',', "1.2.3", false, 0},
      {',', "1.,5", false, 0},
      {',', "38.5e1,5", false, 0},
      {'k', "38k5.5", false, 0},
      // A point locale reads as it always did: a comma is no separator.
      {'.', "38.6", true, 38.6L},
      {'.', "38,6", false, 0},
      {'.', "1,000", false, 0},
  };
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.separator << "' " << c.text);
    Extended value = kUntouched;
    EXPECT_EQ(TextToExtended(c.text, c.separator, value), c.accepted);
    EXPECT_EQ(value, c.accepted ? c.value : kUntouched);
  }
}

}  // namespace
