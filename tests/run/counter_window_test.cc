/*
 * Tests the counter history: AddSample appends a modem's per-channel sample at a time and turns
 * each pair of samples in a row into a step with per-channel growth and a restart flag, while
 * JudgeWindow sums the steps that start inside the last minutes into a WindowGrowth with its span,
 * reach, rate and restart. A history stays bounded in steps, survives encoding and decoding,
 * starts again for another modem or a clock set back, and can take a restart that ShowsRestart saw
 * on the other counter page of the same run.
 */
#include "run/counter_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/bridge.h"
#include "tests/store/history_text.h"

namespace {

const char kModem[] = "127.0.0.1:8080";
constexpr DateTime kStart = 46000.5;
constexpr std::uint64_t k32Bits = std::uint64_t{1} << 32;

// Converts minutes to DateTime days through kSecondsPerDay.
DateTime Minutes(double minutes) { return minutes * 60 / static_cast<double>(kSecondsPerDay); }

ChannelSample Up(std::uint64_t id, std::uint64_t t3, std::uint64_t t4) {
  ChannelSample sample;
  // The frequency is derived from the id, so id 1 is at 36400000; the frequency is part of a
  // channel's identity, as the new-frequency case shows.
  sample.channel = {id, 30000000 + 6400000 * id};
  sample.counters.t3_timeouts = t3;
  sample.counters.t4_timeouts = t4;
  return sample;
}

// "Post RS +5 on 2": the growth of one step or window, in order.
std::string GrowthText(const std::vector<CounterGrowth>& growth) {
  // Names are indexed by the Counter value, so this list has to follow the order of that enum.
  const char* names[] = {"T3", "T4", "Post RS", "Pre RS"};
  std::string text;
  for (const CounterGrowth& grown : growth) {
    if (!text.empty()) text += ", ";
    text += std::string(names[static_cast<int>(grown.counter)]) + " +" +
            std::to_string(grown.amount) + " on " + std::to_string(grown.channel.id);
  }
  return text;
}

// Two samples a minute apart: the step between them.
TEST(CounterWindowTest, AStepJudgesEachCounterOfEachChannelAlone) {
  // Worked numbers: k32Bits − 10 to 5 grows 10 to reach 2^32 and 5 past it, 15 in all; a channel
  // that fell from 50 to 3 counts +3 from its own 0. Counters that were 0 are left out of the
  // vote: in the start-up case the only nonzero counter went down, so the modem restarted. Exactly
  // half down (2 of 4) is no restart, and then the fallen channel adds nothing; 3 of 4 down is
  // one.
  const struct {
    const char* name;
    std::vector<ChannelSample> before, now;
    bool restarted;
    const char* growth;
  } cases[] = {
      {"growth on two channels",
       {Down(1, 5, 100), Down(2, 0, 10)},
       {Down(1, 9, 100), Down(2, 1, 10)},
       false,
       "Post RS +4 on 1, Post RS +1 on 2"},
      {"a wrap at 32 bits among growing counters",
       {Down(1, 5, 100), Down(2, k32Bits - 10, 7), Down(3, 1, 1)},
       {Down(1, 6, 101), Down(2, 5, 8), Down(3, 2, 2)},
       false,
       "Post RS +1 on 1, Post RS +15 on 2, Post RS +1 on 3"},
      {"one re-acquired channel restarts its own counters",
       {Down(1, 5, 100), Down(2, 50, 900), Down(3, 1, 1)},
       {Down(1, 7, 100), Down(2, 3, 4), Down(3, 1, 1)},
       false,
       "Post RS +2 on 1, Post RS +3 on 2"},
      {"below 2^31 a counter that went down restarted, not wrapped",
       {Down(1, (std::uint64_t{1} << 31) - 1, 100)},
       {Down(1, 5, 101), Down(2, 1, 1)},
       false,
       "Post RS +5 on 1"},
      {"corrected codewords tell a restart but their growth is not kept",
       {Down(1, 0, 5000), Down(2, 0, 7000)},
       {Down(1, 0, 5100), Down(2, 1, 7100)},
       false,
       "Post RS +1 on 2"},
      {"counters that were 0 say nothing: a restart with 3 T3s at start-up",
       {Up(1, 4, 0), Up(2, 0, 0), Up(3, 0, 0), Up(4, 0, 0)},
       {Up(1, 3, 0), Up(2, 0, 0), Up(3, 0, 0), Up(4, 0, 0)},
       true,
       ""},
      {"a restart told by corrected codewords among zeros",
       {Down(1, 0, 5000), Down(2, 0, 7000), Down(3, 0, 0)},
       {Down(1, 0, 20), Down(2, 3, 25), Down(3, 0, 0)},
       true,
       ""},
      {"a counter that was 0 and grew is growth, not a sign of a restart",
       {Up(1, 5, 5), Up(2, 0, 0)},
       {Up(1, 6, 5), Up(2, 2, 0)},
       false,
       "T3 +1 on 1, T3 +2 on 2"},
      {"most counters down at once: the modem restarted",
       {Down(1, 5, 100), Down(2, 7, 900)},
       {Down(1, 0, 3), Down(2, 8, 4)},
       true,
       ""},
      {"exactly half down is not a restart",
       {Up(1, 5, 5), Up(2, 1, 1)},
       {Up(1, 0, 0), Up(2, 2, 3)},
       false,
       "T3 +1 on 2, T4 +2 on 2"},
      {"a channel on a new frequency is another channel",
       {Down(1, 5, 100)},
       {{{1, 999000000}, {std::nullopt, std::nullopt, 1, 1}}},
       false,
       ""},
      {"a key seen twice: the first counts, the second is skipped",
       {Down(1, 5, 100), Down(1, 0, 0)},
       {Down(1, 6, 100), Down(1, 0, 0)},
       false,
       "Post RS +1 on 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CounterHistory history;
    AddSample(history, kModem, kStart, c.before);
    AddSample(history, kModem, kStart + Minutes(1), c.now);
    // Two samples always give exactly one step.
    ASSERT_EQ(history.steps.size(), 1u);
    EXPECT_EQ(history.steps[0].restarted, c.restarted);
    EXPECT_EQ(GrowthText(history.steps[0].growth), c.growth);
    // Even when the sample repeated a key, last_sample keeps each channel once.
    for (std::size_t i = 0; i < history.last_sample.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_FALSE(history.last_sample[i].channel == history.last_sample[j].channel);
      }
    }
  }
}

TEST(CounterWindowTest, AnotherModemOrAClockSetBackStartsAfresh) {
  CounterHistory history;
  AddSample(history, kModem, kStart, {Down(1, 5, 5)});
  AddSample(history, kModem, kStart + Minutes(1), {Down(1, 6, 5)});
  CounterHistory other = history;
  // A huge jump under another modem is not judged: the history starts again at this sample.
  AddSample(other, "127.0.0.1:9090", kStart + Minutes(2), {Down(1, 900000, 5)});
  EXPECT_EQ(other.modem, "127.0.0.1:9090");
  EXPECT_TRUE(other.steps.empty());
  EXPECT_EQ(other.start, kStart + Minutes(2));

  // A time before the last sample also discards the steps and starts again there.
  AddSample(history, kModem, kStart - Minutes(10), {Down(1, 7, 5)});
  EXPECT_TRUE(history.steps.empty());
  EXPECT_EQ(history.start, kStart - Minutes(10));
}

TEST(CounterWindowTest, TheHistoryStaysBoundedAndCoversTheLongestWindow) {
  CounterHistory history;
  // A sample every 15 seconds for two hours, one T4 timeout every 10 minutes.
  const int samples = 4 * 120;
  for (int i = 0; i <= samples; ++i) {
    // i / 40 rounds down, so T4 first rises at sample 40, minute 10, and once every 10 minutes
    // after that.
    AddSample(history, kModem, kStart + Minutes(i / 4.0),
              {Up(3, 0, static_cast<std::uint64_t>(i / 40))});
    // The step cap holds after every sample, not only at the end.
    EXPECT_LE(history.steps.size(), kMaxHistorySteps);
  }
  const DateTime now = kStart + Minutes(120);
  // The oldest sample is the last at or before the longest window's start.
  EXPECT_LE(history.start, now - Minutes(kLongestWindowMinutes));
  EXPECT_GT(history.start, now - Minutes(kLongestWindowMinutes + 1));
  EXPECT_FALSE(ShortOfWindow(JudgeWindow(history, now, kLongestWindowMinutes)));
  // Steps stay short enough that the window's edge is sharp to a minute.
  DateTime start = history.start;
  for (const HistoryStep& step : history.steps) {
    EXPECT_LE(step.end - start, Minutes(1.01));
    start = step.end;
  }
  // In the last 60 minutes T4 rises at minutes 70, 80, 90, 100, 110 and 120, six times; the rise
  // to 6 at minute 60 comes from a step that starts just before the window.
  EXPECT_EQ(TotalGrowth(JudgeWindow(history, now, 60), Counter::kT4Timeouts), 6u);
}

// A history of samples at the given minutes after kStart with the given T4
// count and uncorrectable count on channel 3, judged at |now| minutes.
TEST(CounterWindowTest, TheWindowCountsOnlyStepsThatStartInIt) {
  struct Sample {
    double minute;
    std::uint64_t t4;
    std::uint64_t post_rs;
  };
  const struct {
    const char* name;
    std::vector<Sample> samples;
    double now;
    int window;
    std::uint64_t t4;
    double span_seconds;
    std::optional<double> per_minute;
  } cases[] = {
      {"one sample: nothing judged", {{0, 1, 1}}, 0, 15, 0, 0, std::nullopt},
      {"half a minute: no rate", {{0, 0, 0}, {0.5, 1, 10}}, 0.5, 15, 1, 30, std::nullopt},
      {"a T4 a minute in, retried a minute later",
       {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}},
       2,
       15,
       1,
       120,
       0.0},
      {"still seen at the end of the window",
       {{0, 0, 0}, {1, 1, 0}, {15, 1, 0}},
       15,
       15,
       1,
       900,
       0.0},
      {"gone once its step starts before the window",
       {{0, 0, 0}, {1, 1, 0}, {16, 1, 0}},
       16,
       15,
       0,
       900,
       0.0},
      {"a rate over the span the samples cover",
       {{0, 0, 0}, {5, 0, 10}, {10, 0, 40}},
       10,
       15,
       0,
       600,
       4.0},
      {"after a long outage the step across it counts nowhere",
       {{0, 0, 0}, {1, 0, 0}, {40, 1, 5000}, {41, 1, 5010}},
       41,
       15,
       0,
       60,
       10.0},
      {"a page not read this run: the window still ends now",
       {{0, 0, 0}, {1, 1, 30}},
       10,
       5,
       0,
       0,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CounterHistory history;
    for (const Sample& sample : c.samples) {
      ChannelSample channel = Up(3, 0, sample.t4);
      channel.counters.post_rs_errors = sample.post_rs;
      AddSample(history, kModem, kStart + Minutes(sample.minute), {channel});
    }
    // The window ends at the time given, not at the last sample, which matters when a page was not
    // read this run.
    const WindowGrowth window = JudgeWindow(history, kStart + Minutes(c.now), c.window);
    EXPECT_EQ(TotalGrowth(window, Counter::kT4Timeouts), c.t4);
    EXPECT_NEAR(window.span_seconds, c.span_seconds, 0.01);
    // A history that began inside the window holds all there is of it.
    EXPECT_FALSE(ShortOfWindow(window));
    EXPECT_EQ(window.uncorrectable_per_minute.has_value(), c.per_minute.has_value());
    if (window.uncorrectable_per_minute && c.per_minute) {
      EXPECT_NEAR(*window.uncorrectable_per_minute, *c.per_minute, 1e-6);
    }
  }
}

TEST(CounterWindowTest, ARestartStaysInTheWindowAndTheRestIsJudged) {
  CounterHistory history;
  AddSample(history, kModem, kStart, {Up(1, 5, 5), Up(2, 5, 5)});
  AddSample(history, kModem, kStart + Minutes(1), {Up(1, 0, 0), Up(2, 0, 0)});
  // Every counter fell in the first step, so it is a restart; the T4 that follows it on channel 1
  // is growth.
  AddSample(history, kModem, kStart + Minutes(2), {Up(1, 0, 1), Up(2, 0, 0)});
  WindowGrowth window = JudgeWindow(history, kStart + Minutes(2), 15);
  EXPECT_TRUE(window.restarted);
  EXPECT_EQ(GrowthText(window.growth), "T4 +1 on 1");
  EXPECT_EQ(ChannelsThatGrew(window, Counter::kT4Timeouts).size(), 1u);
  // At minute 17 the window opens at minute 2, after both steps began, so neither the restart nor
  // the growth is in it.
  window = JudgeWindow(history, kStart + Minutes(17), 15);
  EXPECT_FALSE(window.restarted);
  EXPECT_TRUE(window.growth.empty());
}

// A channel's uncorrectable codewords read at each minute, beside three
// channels whose counters stay put (or, for the whole page, that read alike);
// the growth judged over 15 minutes.
TEST(CounterWindowTest, ASingleDropToZeroAndBackIsNoGrowth) {
  // Only channel 1 moves, so at most 1 of its 8 counters falls and there is no restart; a drop to
  // 0 and back is measured from the old total: 37500, 0, 37600 grows 100, while 37500, 0, 40 grows
  // 40, from the 0. On the whole page every counter falls, so each of the 4 channels counts 100
  // from its 0.
  const struct {
    const char* name;
    std::vector<std::uint64_t> post_rs;
    bool whole_page;
    std::uint64_t growth;
  } cases[] = {
      {"shown once with zeroed counters, back with its old total", {37500, 0, 37500}, false, 0},
      {"zeroed twice, then back", {37500, 0, 0, 37500}, false, 0},
      {"back and grown past its old total", {37500, 0, 37600}, false, 100},
      {"back below its old total: started again at the 0", {37500, 0, 40}, false, 40},
      {"a counter that was 0 grows from it", {0, 0, 5}, false, 5},
      {"zeroed, then growing on from its old total", {37500, 0, 37500, 37510}, false, 10},
      // A restart's zeros were resets, whatever comes after them.
      {"the whole page zeroed: a restart, counted from its 0", {5, 0, 100}, true, 4 * 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CounterHistory history;
    for (std::size_t i = 0; i < c.post_rs.size(); ++i) {
      const std::uint64_t value = c.post_rs[i];
      std::vector<ChannelSample> sample = {Down(1, value, 100), Down(2, 7, 100), Down(3, 8, 100),
                                           Down(4, 9, 100)};
      if (c.whole_page) {
        // Sets both counters of every channel to the same value, so the whole page falls and rises
        // together.
        for (ChannelSample& channel : sample) channel = Down(channel.channel.id, value, value);
      }
      AddSample(history, kModem, kStart + Minutes(static_cast<double>(i)), sample);
    }
    const WindowGrowth window =
        JudgeWindow(history, kStart + Minutes(static_cast<double>(c.post_rs.size() - 1)), 15);
    EXPECT_EQ(window.restarted, c.whole_page);
    EXPECT_EQ(TotalGrowth(window, Counter::kPostRsErrors), c.growth);
  }
}

// A restart the downstream counters show holds for the upstream page of the
// same run, whose counters were all 0 and so cannot show it.
TEST(CounterWindowTest, ARestartOneCounterPageShowsHoldsForTheOther) {
  CounterHistory up;
  CounterHistory down;
  AddSample(up, kModem, kStart, {Up(1, 0, 0), Up(2, 0, 0)});
  AddSample(down, kModem, kStart, {Down(1, 2, 5000), Down(2, 0, 7000)});
  const std::vector<ChannelSample> up_now = {Up(1, 3, 0), Up(2, 0, 0)};
  const std::vector<ChannelSample> down_now = {Down(1, 0, 30), Down(2, 0, 25)};
  const DateTime now = kStart + Minutes(2);
  // The upstream counters were all 0, so none can show the restart.
  EXPECT_FALSE(ShowsRestart(up, kModem, now, up_now));
  // Downstream, every nonzero counter fell (2 to 0, 5000 to 30, 7000 to 25), so the restart shows;
  // ShowsRestart judges without adding the sample.
  ASSERT_TRUE(ShowsRestart(down, kModem, now, down_now));
  EXPECT_FALSE(ShowsRestart(down, "127.0.0.1:9090", now, down_now)) << "another modem";
  // The last argument marks this step as a restart that the downstream page showed, though the
  // upstream counters alone do not.
  AddSample(up, kModem, now, up_now, true);
  const WindowGrowth window = JudgeWindow(up, now, 15);
  EXPECT_TRUE(window.restarted);
  EXPECT_EQ(GrowthText(window.growth), "");
  // Growth after the restart counts.
  AddSample(up, kModem, now + Minutes(1), {Up(1, 4, 0), Up(2, 0, 0)});
  EXPECT_EQ(GrowthText(JudgeWindow(up, now + Minutes(1), 15).growth), "T3 +1 on 1");
}

// An hour of samples a minute apart, stored and read back each time, from
// the worst line the probe may see: every judged counter of every channel
// grows every minute. The stored form holds all of it for 32 channels, so the
// longest window is judged whole; for more it keeps what fits and says so.
TEST(CounterWindowTest, TheStoredFormHoldsTheLongestWindowOf32Channels) {
  using Channel = ChannelSample (*)(std::uint64_t id, std::uint64_t minute);
  // Large starting totals test how wide the stored form has to be; each minute one channel gains
  // 3000000 uncorrectables and 90000000 corrected codewords.
  const Channel downstream = [](std::uint64_t id, std::uint64_t minute) {
    return Down(id, 96000000000 + minute * 3000000, 960000000000 + minute * 90000000);
  };
  const Channel upstream = [](std::uint64_t id, std::uint64_t minute) {
    // Each minute both timeouts grow by 200 on every channel.
    return Up(id, 5000000 + minute * 200, 700000 + minute * 200);
  };
  const struct {
    const char* name;
    Channel channel;
    std::uint64_t channels;
    Counter counter;
    std::uint64_t growth_a_minute;  // per channel
    bool whole;                     // the longest window held whole
  } cases[] = {
      {"32 downstream channels losing millions of codewords a minute", downstream, 32,
       Counter::kPostRsErrors, 3000000, true},
      {"32 upstream channels with T3 and T4 timeouts", upstream, 32, Counter::kT4Timeouts, 200,
       true},
      {"128 downstream channels: what fits", downstream, 128, Counter::kPostRsErrors, 3000000,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CounterHistory history;
    const std::uint64_t minutes = kLongestWindowMinutes;
    for (std::uint64_t minute = 0; minute <= minutes; ++minute) {
      std::vector<ChannelSample> sample;
      for (std::uint64_t id = 1; id <= c.channels; ++id) sample.push_back(c.channel(id, minute));
      AddSample(history, kModem, kStart + Minutes(static_cast<double>(minute)), sample);
      // The history is encoded and decoded after every sample, so what is judged is only what the
      // stored form keeps.
      CounterHistory stored;
      ASSERT_TRUE(DecodeHistory(EncodeHistory(history), stored));
      history = stored;
    }
    const WindowGrowth window =
        JudgeWindow(history, kStart + Minutes(static_cast<double>(minutes)), kLongestWindowMinutes);
    EXPECT_EQ(ShortOfWindow(window), !c.whole) << window.reach_seconds << " s";
    // What the history reaches back over, it judges whole.
    EXPECT_NEAR(window.reach_seconds, window.span_seconds, 0.01);
    // Each kept step adds channels × per-minute growth, e.g. 32 × 3000000 = 96000000
    // uncorrectables for the first case.
    EXPECT_EQ(TotalGrowth(window, c.counter), window.steps * c.channels * c.growth_a_minute);
    if (c.whole) {
      EXPECT_EQ(window.steps, minutes);
    }
  }
}

TEST(CounterWindowTest, SumsSaturateRatherThanWrap) {
  EXPECT_EQ(SaturatingAdd(2, 3), 5u);
  // (max − 1) + 5 would pass the top, so the sum clamps at the maximum instead of wrapping to 3.
  EXPECT_EQ(SaturatingAdd(~std::uint64_t{0} - 1, 5), ~std::uint64_t{0});
}

}  // namespace
