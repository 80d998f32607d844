/*
 * Tests GrowthSince, which matches this run's channels with the stored baseline by id and sums the
 * growth of two counters over the channels both readings share. It answers no baseline when the
 * stored reading lacks a time or channels, reset when any shared counter went down, and otherwise
 * grown, with the seconds between the two readings.
 */
#include "run/counter_growth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

using State = CounterGrowth::State;
using Channel = CounterBaseline::Channel;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
// DateTime counts days, so kMinute is one day over 1440.
constexpr DateTime kNoon = 46000.5;
constexpr DateTime kMinute = 1.0 / 1440;
constexpr std::nullopt_t kNone = std::nullopt;

CounterBaseline At(DateTime read_at, std::vector<Channel> channels) {
  CounterBaseline baseline;
  baseline.read_at = read_at;
  baseline.channels = std::move(channels);
  return baseline;
}

// States are compared as names, so a failing case prints readable states rather than numbers.
const char* StateName(State state) {
  switch (state) {
    case State::kNoCounters:
      return "no counters";
    case State::kNoBaseline:
      return "no baseline";
    case State::kGrown:
      return "grown";
    case State::kReset:
      return "reset";
  }
  return "?";
}

TEST(GrowthSinceTest, JudgesEachRunAgainstThePreviousOne) {
  struct Case {
    const char* name;
    CounterBaseline before;
    CounterBaseline now;
    State state;
    double seconds;
    // One total for each of the two counters, in the order they appear in each channel's pair.
    std::array<std::uint64_t, 2> growth;
  };
  // Worked numbers: in the summed case the first counter grows 5 + 7 + 0 = 12 and the second 200 +
  // 0 + 1 = 201; across 2^32, (2^32 + 20) − (2^32 − 16) = 36, so the counters are full 64-bit;
  // kMax plus kMax − 1 clamps at kMax. A reset reports zero seconds and growth. A missing counter
  // on either side skips only that pair. Seconds go negative when the clock is set back, and the
  // state is still grown.
  const Case cases[] = {
      {"first run: nothing stored",
       CounterBaseline{},
       At(kNoon, {{1, {5, 5}}}),
       State::kNoBaseline,
       0,
       {0, 0}},
      {"stored counters without a time",
       At(0, {{1, {5, 5}}}),
       At(kNoon, {{1, {9, 9}}}),
       State::kNoBaseline,
       0,
       {0, 0}},
      {"stored time without channels",
       At(kNoon, {}),
       At(kNoon + kMinute, {{1, {9, 9}}}),
       State::kNoBaseline,
       0,
       {0, 0}},
      {"no growth",
       At(kNoon, {{1, {5, 7}}, {2, {0, 0}}}),
       At(kNoon + 5 * kMinute, {{1, {5, 7}}, {2, {0, 0}}}),
       State::kGrown,
       300,
       {0, 0}},
      {"growth summed over the channels",
       At(kNoon, {{1, {10, 100}}, {2, {0, 50}}, {3, {4, 4}}}),
       At(kNoon + kMinute, {{1, {15, 300}}, {2, {7, 50}}, {3, {4, 5}}}),
       State::kGrown,
       60,
       {12, 201}},
      {"channels in another order",
       At(kNoon, {{1, {10, 0}}, {2, {20, 0}}}),
       At(kNoon + kMinute, {{2, {25, 0}}, {1, {11, 0}}}),
       State::kGrown,
       60,
       {6, 0}},
      {"growth across 2^32",
       At(kNoon, {{1, {k2To32 - 16, 0}}}),
       At(kNoon + kMinute, {{1, {k2To32 + 20, 3 * k2To32}}}),
       State::kGrown,
       60,
       {36, 3 * k2To32}},
      {"a sum past 64 bits stays at the top",
       At(kNoon, {{1, {0, 0}}, {2, {0, 0}}}),
       At(kNoon + kMinute, {{1, {kMax, 1}}, {2, {kMax - 1, 1}}}),
       State::kGrown,
       60,
       {kMax, 2}},
      {"a counter down: restart, though others grew",
       At(kNoon, {{1, {500, 10}}, {2, {0, 10}}}),
       At(kNoon + kMinute, {{1, {3, 900}}, {2, {1000, 10}}}),
       State::kReset,
       0,
       {0, 0}},
      {"the second counter down on a later channel",
       At(kNoon, {{1, {1, 1}}, {2, {1, 50}}}),
       At(kNoon + kMinute, {{1, {9, 9}}, {2, {9, 49}}}),
       State::kReset,
       0,
       {0, 0}},
      {"channels come and go: only the common ones count",
       At(kNoon, {{1, {100, 100}}, {2, {10, 10}}}),
       At(kNoon + kMinute, {{2, {12, 13}}, {3, {0, 0}}}),
       State::kGrown,
       60,
       {2, 3}},
      {"a channel gone with high counts is no restart",
       At(kNoon, {{1, {900, 900}}, {2, {1, 1}}}),
       At(kNoon + kMinute, {{2, {2, 2}}}),
       State::kGrown,
       60,
       {1, 1}},
      {"no channel in common",
       At(kNoon, {{1, {5, 5}}}),
       At(kNoon + kMinute, {{2, {0, 0}}}),
       State::kGrown,
       60,
       {0, 0}},
      {"a counter missing now",
       At(kNoon, {{1, {10, 5}}, {2, {1, 1}}}),
       At(kNoon + kMinute, {{1, {kNone, 8}}, {2, {4, 1}}}),
       State::kGrown,
       60,
       {3, 3}},
      {"a counter missing before",
       At(kNoon, {{1, {kNone, kNone}}, {2, {1, 1}}}),
       At(kNoon + kMinute, {{1, {50, 50}}, {2, {2, 2}}}),
       State::kGrown,
       60,
       {1, 1}},
      {"a missing counter is not a drop to 0",
       At(kNoon, {{1, {900, 900}}}),
       At(kNoon + kMinute, {{1, {kNone, 901}}}),
       State::kGrown,
       60,
       {0, 1}},
      {"the clock set back",
       At(kNoon, {{1, {10, 10}}}),
       At(kNoon - 2 * kMinute, {{1, {15, 10}}}),
       State::kGrown,
       -120,
       {5, 0}},
      {"the clock standing still",
       At(kNoon, {{1, {10, 10}}}),
       At(kNoon, {{1, {10, 12}}}),
       State::kGrown,
       0,
       {0, 2}},
  };
  for (const Case& c : cases) {
    // Each case stands alone: the stored baseline and the current one go in together.
    const CounterGrowth growth = GrowthSince(c.before, c.now);
    EXPECT_STREQ(StateName(growth.state), StateName(c.state)) << c.name;
    EXPECT_NEAR(growth.seconds, c.seconds, 1e-3) << c.name;
    EXPECT_EQ(growth.growth, c.growth) << c.name;
  }
}

}  // namespace
