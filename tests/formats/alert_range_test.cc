/*
 * Checks the alert range parser and the two functions that use its result. Accepted text is
 * checked field by field and written back with RangeText; refused text must leave the passed range
 * untouched and give a reason. RangeAlerts is checked at and just past each end, and BreachText
 * for the wording of each kind of range.
 */
#include "formats/alert_range.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Stands for an open end: "~" as a start and a missing end parse to minus and plus infinity.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One accepted range: its text, the parsed fields and the text RangeText writes back.
struct AcceptCase {
  const char* text;
  double start;
  double end;
  bool alert_inside;
  // RangeText of the result.
  const char* written;
};

// A lone number is the end with start 0: "10" gives 0:10. Writing back drops a start of 0 ("0:10"
// and ":10" become "10", "-0:0" becomes "0") and prints numbers plainly, so "+1.50:.75e2" becomes
// "1.5:75" and "1e15" is written in full.
TEST(ParseAlertRangeTest, AcceptsThePluginSyntax) {
  const AcceptCase cases[] = {
      {"35:51", 35, 51, false, "35:51"},
      {"-7:7", -7, 7, false, "-7:7"},
      {"-15:-7", -15, -7, false, "-15:-7"},
      {"33:", 33, kInfinity, false, "33:"},
      {"~:54", -kInfinity, 54, false, "~:54"},
      {"10", 0, 10, false, "10"},
      {"0:10", 0, 10, false, "10"},
      {":10", 0, 10, false, "10"},
      {"0:", 0, kInfinity, false, "0:"},
      {"@10:20", 10, 20, true, "@10:20"},
      {"@33:", 33, kInfinity, true, "@33:"},
      {"@~:0", -kInfinity, 0, true, "@~:0"},
      {"~:", -kInfinity, kInfinity, false, "~:"},
      {"5:5", 5, 5, false, "5:5"},
      {"+1.50:.75e2", 1.5, 75, false, "1.5:75"},
      {"-0:0", 0, 0, false, "0"},
      {"0.1:0.00001e5", 0.1, 1, false, "0.1:1"},
      {"1E3:2e+3", 1000, 2000, false, "1000:2000"},
      {"0.000001:1e15", 0.000001, 1e15, false, "0.000001:1000000000000000"},
  };
  // ASSERT stops at the first unparsable row, since checking its fields would compare leftovers.
  for (const AcceptCase& c : cases) {
    AlertRange range;
    std::string why;
    ASSERT_TRUE(ParseAlertRange(c.text, range, why)) << c.text << ": " << why;
    EXPECT_EQ(range.start, c.start) << c.text;
    EXPECT_EQ(range.end, c.end) << c.text;
    EXPECT_EQ(range.alert_inside, c.alert_inside) << c.text;
    EXPECT_EQ(RangeText(range), c.written) << c.text;
  }
}

struct RefuseCase {
  const char* text;
  const char* why;
};

// A lone "-5" means 0:-5 and so is refused as start above end; "~" is allowed only as a start;
// surrounding spaces, "inf", "nan" and hex are not numbers.
TEST(ParseAlertRangeTest, RefusesWhatIsNoRangeAndLeavesTheRangeAlone) {
  const std::string syntax =
      "not a range ([@]start:end, ~ for minus infinity, no end for infinity)";
  const RefuseCase cases[] = {
      {"", "empty range"},
      {"@", syntax.c_str()},
      {":", syntax.c_str()},
      {"@:", syntax.c_str()},
      {"~", syntax.c_str()},
      {"5:~", syntax.c_str()},
      {"1:2:3", syntax.c_str()},
      {"35-51", syntax.c_str()},
      {" 5", syntax.c_str()},
      {"5 ", syntax.c_str()},
      {"1.2.3", syntax.c_str()},
      {".", syntax.c_str()},
      {"--5", syntax.c_str()},
      {"1e", syntax.c_str()},
      {"inf", syntax.c_str()},
      {"nan:", syntax.c_str()},
      {"0x10", syntax.c_str()},
      {"1E", syntax.c_str()},
      {"5,5", syntax.c_str()},
      {"@@1:2", syntax.c_str()},
      {"1e999", "a number beyond what a double holds"},
      {"10:5", "the start is above the end"},
      {"-5", "the start is above the end"},
      {"@0:-1", "the start is above the end"},
  };
  for (const RefuseCase& c : cases) {
    // Preset to values no refused input yields, so the checks below can see whether anything was
    // written.
    AlertRange range{1, 2, true};
    std::string why;
    EXPECT_FALSE(ParseAlertRange(c.text, range, why)) << '"' << c.text << '"';
    EXPECT_EQ(why, c.why) << '"' << c.text << '"';
    EXPECT_EQ(range.start, 1) << c.text;
    EXPECT_EQ(range.end, 2) << c.text;
    EXPECT_TRUE(range.alert_inside) << c.text;
  }
}

struct AlertCase {
  const char* range;
  double value;
  bool alerts;
};

// Both ends count as inside: 35 and 51 do not alert for "35:51". With "@" the alert is inside,
// ends included, so 10 and 20 alert for "@10:20"; "~:" never alerts and "@~:" always does.
TEST(RangeAlertsTest, OutsideAlertsEndsIncludedAndAtInverts) {
  const AlertCase cases[] = {
      {"35:51", 34.99, true},  {"35:51", 35, false}, {"35:51", 51, false},
      {"35:51", 51.01, true},  {"-7:7", -7.5, true}, {"-7:7", -7, false},
      {"33:", 32.9, true},     {"33:", 33, false},   {"33:", 1e300, false},
      {"~:54", -1e300, false}, {"~:54", 54, false},  {"~:54", 54.5, true},
      {"10", -0.5, true},      {"10", 0, false},     {"10", 10, false},
      {"@10:20", 9.9, false},  {"@10:20", 10, true}, {"@10:20", 20, true},
      {"@10:20", 20.1, false}, {"@~:0", 0, true},    {"@~:0", 0.5, false},
      {"~:", -1e300, false},   {"@~:", 1e300, true}, {"5:5", 5, false},
  };
  for (const AlertCase& c : cases) {
    AlertRange range;
    std::string why;
    ASSERT_TRUE(ParseAlertRange(c.range, range, why)) << c.range;
    EXPECT_EQ(RangeAlerts(range, c.value), c.alerts) << c.range << " " << c.value;
  }
}

// A range from 0 or from "~" breaches above its end ("0:100" gives "above 100"); one with no end
// breaches below its start; any other says "outside", and an "@" range "inside", followed by the
// range text.
TEST(BreachTextTest, SaysWhichWayAsAPersonWould) {
  const struct {
    const char* range;
    const char* text;
  } cases[] = {
      {"0", "above 0"},           {"10", "above 10"},           {"0:100", "above 100"},
      {"~:54", "above 54"},       {"33:", "below 33"},          {"-2.5:", "below -2.5"},
      {"30:54", "outside 30:54"}, {"-15:15", "outside -15:15"}, {"@10:20", "inside 10:20"},
      {"@~:3", "inside ~:3"},     {"@5", "inside 5"},
  };
  for (const auto& c : cases) {
    AlertRange range;
    std::string why;
    ASSERT_TRUE(ParseAlertRange(c.range, range, why)) << c.range;
    EXPECT_EQ(BreachText(range), c.text) << c.range;
  }
}

}  // namespace
