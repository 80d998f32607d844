/*
 * Checks the two parts of the MRTG output: FormatWhole, which rounds an Extended to a whole number
 * and switches to exponent form at 1E18, and MrtgReport, which scales the readings by 1000 into
 * four lines. The table rows pin both at their borders.
 */
#include "formats/mrtg_report.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

struct FormatCase {
  const char* name;
  Extended value;
  const char* expected;
};

TEST(FormatWholeTest, RoundsLikeTheGrapherExpects) {
  const Extended infinity = std::numeric_limits<Extended>::infinity();
  // Halves round away from zero, and a result of zero carries no sign. From 1E18 on, up to 18
  // significant digits are printed with an E exponent; infinities and NaN print as INF, -INF and
  // NAN.
  const FormatCase cases[] = {
      {"half up", 62.5L, "63"},
      {"half away from zero when negative", -62.5L, "-63"},
      {"half of one", 0.5L, "1"},
      {"below half", 0.4999L, "0"},
      {"negative rounding to zero has no sign", -0.4L, "0"},
      {"negative half", -0.5L, "-1"},
      {"zero", 0.0L, "0"},
      {"negative zero", -0.0L, "0"},
      {"tiny negative", -1e-30L, "0"},
      {"smallest subnormal", std::numeric_limits<Extended>::denorm_min(), "0"},
      {"carry into a new digit", 99.5L, "100"},
      {"negative carry", -9.5L, "-10"},
      {"fraction rounded down", 12345.4999L, "12345"},
      // Taken to 18 digits first: 0.499999999999999999973 is 0.5 there.
      {"18-digit rule below half", 0.5L - 0x1p-65L, "1"},
      {"18-digit rule at 2.5", 2.5L - 0x1p-62L, "3"},
      {"17 nines stay below half", 0.5L - 0x1p-56L, "0"},
      {"just below the exponent border", 999999999999999999.0L, "999999999999999999"},
      {"18 digits leave no fraction", 123456789012345678.9L, "123456789012345679"},
      {"exponent border", 1e18L, "1E18"},
      {"rounds up to the border", 999999999999999999.5L, "1E18"},
      {"exponent form", Extended{1e30f} * 1000, "1.00000001504746622E33"},
      {"negative exponent form", -1.5e20L, "-1.5E20"},
      {"beyond double range", 1e4000L, "1E4000"},
      {"infinity", infinity, "INF"},
      {"negative infinity", -infinity, "-INF"},
      {"not a number", std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
  };
  // Each row is checked on its own, with the name streamed to tell which one failed.
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatWhole(c.value), c.expected) << c.name;
  }
}

struct ReportCase {
  const char* name;
  MrtgMode mode;
  Reading tx, rx, mer;
  std::vector<std::string> expected;
};

TEST(MrtgReportTest, ScalesAndGatesTheReadings) {
  const ReportCase cases[] = {
      {"nothing read", MrtgMode::kLevels, 0, 0, 0, {"0", "0", "0", "0"}},
      {"SNR", MrtgMode::kSnr, 45, 3, 0.25f, {"250", "0", "0", "0"}},
      {"SNR rounds the float's error away", MrtgMode::kSnr, 0, 0, 38.6f, {"38600", "0", "0", "0"}},
      {"TX not above the gate", MrtgMode::kLevels, 0.75f, 5, 38, {"0", "750", "0", "0"}},
      {"TX exactly at the gate", MrtgMode::kLevels, 10, 5, 38, {"0", "10000", "0", "0"}},
      {"TX just above the gate",
       MrtgMode::kLevels,
       10.000001f,
       5,
       38,
       {"25000", "10000", "0", "0"}},
      {"RX offset", MrtgMode::kLevels, 45.5f, -19.5f, 38, {"500", "45500", "0", "0"}},
      {"RX offset does not clamp",
       MrtgMode::kLevels,
       45.5f,
       -20.25f,
       38,
       {"-250", "45500", "0", "0"}},
      {"RX rounding to zero", MrtgMode::kLevels, 45.5f, -20.0004f, 38, {"0", "45500", "0", "0"}},
      // 2^49 + 20 times 1000 needs 54 bits: exact only at extended precision.
      {"sum beyond double precision",
       MrtgMode::kLevels,
       45,
       562949953421312.0f,
       0,
       {"562949953421332000", "45000", "0", "0"}},
      // (2^24 - 1) * 1000 is not a float.
      {"product beyond float precision",
       MrtgMode::kSnr,
       0,
       0,
       16777215.0f,
       {"16777215000", "0", "0", "0"}},
  };
  for (const ReportCase& c : cases) {
    EXPECT_EQ(MrtgReport(c.mode, c.tx, c.rx, c.mer), c.expected) << c.name;
  }
}

}  // namespace
