// The readings need the 64-bit mantissa of the x87 extended type. A compiler
// whose long double is a double, an FPU left at 53-bit precision, or a C
// runtime that formats long double as a double would all round silently;
// these values show it because their double neighbours print differently.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formats/mrtg_report.h"
#include "modem/number_conversion.h"
#include "modem/types.h"

namespace {

// 2^59 + 1: an odd 60-bit integer, exact in extended, not in double.
const Extended kOdd60Bits = std::ldexp(Extended{1}, 59) + 1;

TEST(ExtendedPrecisionTest, TypeHasA64BitMantissa) {
  static_assert(std::numeric_limits<Extended>::digits == 64,
                "Extended must be the x87 80-bit type");
}

TEST(ExtendedPrecisionTest, ArithmeticRunsAt64Bits) {
  // The FPU's precision control, not the type, decides how sums round.
  volatile Extended one = 1;
  volatile Extended last_bit = std::ldexp(Extended{1}, -63);
  EXPECT_NE(one + last_bit, one) << "the FPU rounds to 53 bits";
  EXPECT_EQ(one / 3 * 3, one);
}

TEST(ExtendedPrecisionTest, ReportArithmeticKeepsAllBits) {
  // (2^49 + 20) * 1000 needs 55 significant bits: a double rounds it to
  // 562949953421331968.
  const Reading rx = std::ldexp(1.0f, 49);
  const Reading tx = 11;
  const std::vector<std::string> lines = MrtgReport(MrtgMode::kLevels, tx, rx, 0);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "562949953421332000");
}

TEST(ExtendedPrecisionTest, FormattingKeepsAllBits) {
  // A runtime that formats long double as a double prints garbage or
  // 576460752303423488 here.
  EXPECT_EQ(FormatWhole(kOdd60Bits), "576460752303423489");
  EXPECT_EQ(FormatWhole(-kOdd60Bits), "-576460752303423489");
}

TEST(ExtendedPrecisionTest, ConversionKeepsAllBits) {
  struct Case {
    const char* text;
    Extended expected;
  };
  const Case cases[] = {
      {"576460752303423489", kOdd60Bits},
      {"-576460752303423489", -kOdd60Bits},
      {"0.1", 0.1L},  // through a double: 0.1000000000000000055511...
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Extended value = 0;
    ASSERT_TRUE(TextToExtended(c.text, '.', value));
    EXPECT_EQ(value, c.expected);
    EXPECT_NE(value, static_cast<Extended>(static_cast<double>(c.expected)));
  }
}

TEST(ExtendedPrecisionTest, ConversionHasTheExtendedRange) {
  // A double overflows at 1e400 (a failed conversion) and flushes 1e-4000 to
  // zero. The last bits are not the point here.
  const struct {
    const char* text;
    Extended expected;
  } cases[] = {{"1e400", 1e400L}, {"-1e4000", -1e4000L}, {"1e-4000", 1e-4000L}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Extended value = 0;
    ASSERT_TRUE(TextToExtended(c.text, '.', value));
    EXPECT_LT(std::fabs(value / c.expected - 1), 1e-15L);
  }
}

}  // namespace
