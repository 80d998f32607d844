/*
 * Tests the bit-level NaN check, the conversion of a calendar time to a day count stored as a
 * double, and the system clock. FromBits and ToBits from double_bits.h let the cases name exact
 * 64-bit patterns, so results are checked to the last bit rather than by floating-point
 * comparison.
 */
#include "store/utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "double_bits.h"

namespace {

TEST(IsNaNTest, LooksAtExponentAndFraction) {
  struct Case {
    const char* name;
    std::uint64_t bits;
    bool nan;
  };
  // NaN patterns sit beside infinities, zeros, the largest finite value and a subnormal, so a
  // check on the exponent alone or the fraction alone fails some case.
  const Case cases[] = {
      {"quiet NaN", 0x7FF8000000000000, true},
      {"signalling NaN", 0x7FF0000000000001, true},
      {"negative NaN", 0xFFF8000000000000, true},
      {"all ones", 0xFFFFFFFFFFFFFFFF, true},
      {"negative NaN with only the lowest fraction bit", 0xFFF0000000000001, true},
      {"positive infinity", 0x7FF0000000000000, false},
      {"negative infinity", 0xFFF0000000000000, false},
      {"largest finite", 0x7FEFFFFFFFFFFFFF, false},
      {"zero", 0x0000000000000000, false},
      {"negative zero", 0x8000000000000000, false},
      {"smallest subnormal", 0x0000000000000001, false},
      {"41.7 widened from float", 0x4044D999A0000000, false},
  };
  for (const Case& c : cases) {
    // The case name is streamed into the failure message to say which pattern broke.
    EXPECT_EQ(IsNaN(FromBits(c.bits)), c.nan) << c.name;
  }
}

TEST(DateTimeFromSystemTimeTest, CountsDaysFrom1899AndAddsTheTimeOfDay) {
  struct Case {
    const char* name;
    SystemTime time;
    std::uint64_t bits;  // the exact value rounded once to a double
  };
  // Times before day zero give negative values, and leap-year rules for 1900, 2000 and 2100 are
  // each checked.
  const Case cases[] = {
      {"day zero", {1899, 12, 30, 0, 0, 0, 0}, 0x0000000000000000},
      {"noon of day zero", {1899, 12, 30, 12, 0, 0, 0}, 0x3FE0000000000000},
      {"the day before day zero plus a quarter", {1899, 12, 29, 6, 0, 0, 0}, 0xBFE8000000000000},
      {"1900 is not a leap year", {1900, 3, 1, 0, 0, 0, 0}, 0x404E800000000000},
      {"2000 is a leap year", {2000, 2, 29, 23, 59, 59, 999}, 0x40E1DD3FFFFFF9C9},
      {"first day of 2024", {2024, 1, 1, 0, 0, 0, 0}, 0x40E61D8000000000},
      {"a summer afternoon", {2024, 7, 15, 13, 45, 30, 250}, 0x40E636125833944A},
      {"one millisecond after 1970", {1970, 1, 1, 0, 0, 0, 1}, 0x40D8F84000000C6D},
      {"past 2038", {2038, 1, 19, 3, 14, 8, 0}, 0x40E89F0450672895},
      {"2100 is not a leap year", {2100, 3, 1, 0, 0, 0, 0}, 0x40F1D96000000000},
      {"last millisecond of 9999", {9999, 12, 31, 23, 59, 59, 999}, 0x41469240FFFFFFE7},
      // Rounding first to 64 and then to 53 bits would give ...A09A.
      {"a value extended arithmetic rounds twice", {2024, 1, 1, 0, 0, 1, 509}, 0x40E61D800024A099},
  };
  for (const Case& c : cases) {
    // Comparing bits instead of doubles makes a result one unit off in the last place a failure.
    EXPECT_EQ(ToBits(DateTimeFromSystemTime(c.time)), c.bits) << c.name;
  }
}

TEST(SystemClockTest, GivesAPlausibleTime) {
  SystemClock clock;
  // Only a range is checked, since the real time cannot be fixed in a test.
  const DateTime now = clock.NowUTC();
  // Between 2020-01-01 and 2200-01-01.
  EXPECT_GT(now, 43831.0);
  EXPECT_LT(now, 109575.0);
}

}  // namespace
