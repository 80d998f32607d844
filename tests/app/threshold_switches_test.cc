/*
 * Checks ParseCheckThresholds by writing every range back with RangeText and comparing one string,
 * so a single expected text covers all twelve ranges and the window. Successful cases start from
 * the defaults and show which named parameters changed them; refused cases check the message and
 * that nothing was changed, even by parameters that came before the bad one.
 */
#include "app/threshold_switches.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The threshold ranges as written back: TX, RX, MER, uncorrectable
// codewords, T3 and T4 timeouts.
std::string ThresholdsText(const CheckThresholds& thresholds) {
  // Order is TX, RX, MER, uncorrectable, T3, T4, each as warning then critical followed by a
  // space, with the window last; the expected strings depend on this order.
  std::string text;
  for (const ReadingThresholds* reading :
       {&thresholds.tx, &thresholds.rx, &thresholds.mer, &thresholds.uncorrectable, &thresholds.t3,
        &thresholds.t4}) {
    text += RangeText(reading->warning) + " " + RangeText(reading->critical) + " ";
  }
  return text + "window " + std::to_string(thresholds.window_minutes);
}

// Macros rather than constants so expected texts can be built by joining literals; the part
// without the window lets the window case append its own value.
#define COUNTER_DEFAULTS_WITHOUT_WINDOW "10 100 0 ~: ~: 0 "
#define COUNTER_DEFAULTS COUNTER_DEFAULTS_WITHOUT_WINDOW "window 15"
// The whole text that the default thresholds write back.
constexpr char kDefaults[] = "35:51 30:54 -7:7 -15:15 33: 30: " COUNTER_DEFAULTS;

struct ThresholdCase {
  const char* name;
  Parameters parameters;
  const char* expected;
};

// The "none" and "other parameters pass" rows expect kDefaults from a default-constructed
// CheckThresholds, and show that report switches, a threshold name without a prefix, and unknown
// switches are ignored here. "@0:29.5" writes back as "@29.5", because a start of 0 is omitted.
TEST(ParseCheckThresholdsTest, NamedParametersChangeTheDefaults) {
  const ThresholdCase cases[] = {
      {"none", {"-CHECK"}, kDefaults},
      {"all six",
       {"-TXWARN=36:50", "-TXCRIT=31:53", "-RXWARN=-6:6", "-RXCRIT=-14:14",
        "-MERWARN=34:", "-MERCRIT=31:"},
       "36:50 31:53 -6:6 -14:14 34: 31: " COUNTER_DEFAULTS},
      {"the counters' six",
       {"-UNCORRWARN=5", "/uncorrcrit=50", "-T3WARN=2", "-T3CRIT=10", "-t4warn=0", "-T4CRIT=1"},
       "35:51 30:54 -7:7 -15:15 33: 30: 5 50 2 10 0 1 window 15"},
      {"a window, the last one winning",
       {"-WINDOW=5", "/window=60"},
       "35:51 30:54 -7:7 -15:15 33: 30: " COUNTER_DEFAULTS_WITHOUT_WINDOW "window 60"},
      {"slash prefix, any case, negative ranges",
       {"/rxwarn=-7:-1", "-RxCrit=~:-2", "/merCRIT=@0:29.5"},
       "35:51 30:54 -7:-1 ~:-2 33: @29.5 " COUNTER_DEFAULTS},
      {"the last of a name wins",
       {"-TXWARN=1:2", "-txwarn=3:4"},
       "3:4 30:54 -7:7 -15:15 33: 30: " COUNTER_DEFAULTS},
      {"other parameters pass", {"-CHECK", "-VERBOSE", "TXWARN=1", "-", "-x"}, kDefaults},
  };
  for (const ThresholdCase& c : cases) {
    CheckThresholds thresholds;
    std::string error;
    // The error is streamed so a failing row shows why it was refused.
    EXPECT_TRUE(ParseCheckThresholds(c.parameters, thresholds, error)) << c.name << ": " << error;
    EXPECT_EQ(ThresholdsText(thresholds), c.expected) << c.name;
  }
}

// Each message begins with the parameter exactly as given, including its prefix and case.
// "--TXWARN" counts as an unknown name, not a double prefix.
TEST(ParseCheckThresholdsTest, RefusesWhatItCannotRead) {
  const ThresholdCase cases[] = {
      {"unparsable",
       {"-TXWARN=35..51"},
       "-TXWARN=35..51: not a range ([@]start:end, ~ for minus infinity, no end for infinity)"},
      {"start above end", {"-RXCRIT=15:-15"}, "-RXCRIT=15:-15: the start is above the end"},
      {"empty", {"/MERWARN="}, "/MERWARN=: empty range"},
      {"no range", {"-TXCRIT"}, "-TXCRIT: a threshold needs =range"},
      {"unknown name",
       {"-TXWARNING=35:51"},
       "-TXWARNING=35:51: no such threshold (-TXWARN, -TXCRIT, -RXWARN, -RXCRIT, -MERWARN, "
       "-MERCRIT, -UNCORRWARN, -UNCORRCRIT, -T3WARN, -T3CRIT, -T4WARN, -T4CRIT, -WINDOW)"},
      {"double prefix",
       {"--TXWARN=35:51"},
       "--TXWARN=35:51: no such threshold (-TXWARN, -TXCRIT, -RXWARN, -RXCRIT, -MERWARN, "
       "-MERCRIT, -UNCORRWARN, -UNCORRCRIT, -T3WARN, -T3CRIT, -T4WARN, -T4CRIT, -WINDOW)"},
      {"a window of 0", {"-WINDOW=0"}, "-WINDOW=0: the window is whole minutes from 1 to 60"},
      {"a window past the history",
       {"-WINDOW=61"},
       "-WINDOW=61: the window is whole minutes from 1 to 60"},
      {"a window in parts of a minute",
       {"-WINDOW=1.5"},
       "-WINDOW=1.5: the window is whole minutes from 1 to 60"},
      {"a window with a sign",
       {"-WINDOW=+5"},
       "-WINDOW=+5: the window is whole minutes from 1 to 60"},
      {"a window without minutes", {"-WINDOW"}, "-WINDOW: the window needs =minutes"},
      {"a bad one after good ones",
       {"-TXWARN=1:2", "-RXWARN=x"},
       "-RXWARN=x: not a range ([@]start:end, ~ for minus infinity, no end for infinity)"},
  };
  for (const ThresholdCase& c : cases) {
    // Starting from the defaults lets the last check show the refused call changed nothing: in the
    // final row "-TXWARN=1:2" came first, yet TX still reads 35:51, so changes apply only when
    // every parameter is read.
    CheckThresholds thresholds = DefaultCheckThresholds();
    std::string error;
    EXPECT_FALSE(ParseCheckThresholds(c.parameters, thresholds, error)) << c.name;
    EXPECT_EQ(error, c.expected) << c.name;
    EXPECT_EQ(ThresholdsText(thresholds), kDefaults) << c.name;
  }
}

}  // namespace
