/*
 * Checks CheckLineHealth, which judges a RunRecord's channels and counter growth against
 * DefaultCheckThresholds and returns findings, each with a text and a state, plus performance data
 * strings. The helpers build a line of eight downstream and four upstream channels on top of
 * record_cases::Fresh, and a GrowthRecord whose window holds given counter growth. Each case
 * changes one thing from that healthy line. The test folds the findings' states with max, starting
 * from kCheckOk, to get the overall state.
 */
#include "formats/line_health_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run/run_record_cases.h"

namespace {

// Every downstream channel carries the same counters, 100 corrected and 7 uncorrectable, so the
// performance sums are easy to predict: eight channels give pre_rs=800.
DownstreamChannel Down(std::uint64_t id, bool locked, Reading rx, Reading mer) {
  DownstreamChannel channel;
  channel.channel_id = id;
  channel.locked = locked;
  channel.rx_dbmv = rx;
  channel.mer_db = mer;
  channel.pre_rs_errors = 100;
  channel.post_rs_errors = 7;
  return channel;
}

// Each channel has one T1 and two T3 timeouts, so four channels sum to t3=8 and t4=0 in the
// performance data.
UpstreamChannel Up(std::uint64_t id, Reading tx) {
  UpstreamChannel channel;
  channel.channel_id = id;
  channel.tx_dbmv = tx;
  channel.timeouts = {1, 0, 2, 0};
  return channel;
}

// Seven healthy downstream channels and one given; four upstream channels.
RunRecord Line(const DownstreamChannel& odd) {
  // Fresh holds empty channel lists, as its JSON shows, so the line ends up with exactly these
  // channels.
  RunRecord record = record_cases::Fresh();
  for (std::uint64_t id = 1; id <= 7; ++id) {
    record.downstream_channels.channels.push_back(Down(id, true, 3, 38));
  }
  // The odd channel goes last, which is why the expected texts name it as channel 8.
  record.downstream_channels.channels.push_back(odd);
  for (std::uint64_t id = 1; id <= 4; ++id) {
    record.upstream_channels.channels.push_back(Up(id, 44));
  }
  return record;
}

// A page's history whose last 15 minutes hold |growth| over |seconds|; the
// rate is what the window would give. A history younger than the window
// reaches back |reach_seconds|.
GrowthRecord Grown(double seconds, std::vector<CounterGrowth> growth, bool restarted = false,
                   double reach_seconds = 900) {
  GrowthRecord record;
  record.window.reach_seconds = reach_seconds;
  record.has_history = true;
  record.samples = 2;
  record.history_seconds = seconds;
  record.window.steps = 1;
  record.window.span_seconds = seconds;
  record.window.restarted = restarted;
  record.window.growth = std::move(growth);
  // Below a minute no rate is set, which gives the under_a_minute case its "not judged" finding.
  // Example: 20 + 40 uncorrectable over 300 s give 60 / 5 = 12 a minute.
  if (seconds >= 60) {
    record.window.uncorrectable_per_minute =
        static_cast<double>(TotalGrowth(record.window, Counter::kPostRsErrors)) / (seconds / 60);
  }
  return record;
}

// Every growth entry is keyed by the channel id and one fixed frequency; only the id appears in
// the findings.
CounterGrowth On(std::uint64_t channel, Counter counter, std::uint64_t amount) {
  return {{channel, 591000000}, counter, amount};
}

TEST(LineHealthCheckTest, TheWorstChannelOrCounterDecides) {
  const DownstreamChannel healthy = Down(8, true, 3, 38);
  // Unlocking all eight turns the single "not locked" warning into a critical summary finding,
  // listed before the per-channel findings.
  RunRecord all_unlocked = Line(Down(8, false, 0, 0));
  for (DownstreamChannel& channel : all_unlocked.downstream_channels.channels) {
    channel.locked = false;
  }
  RunRecord tx_high = Line(healthy);
  // 55.5 dBmV is above the upper end of 30:54, so this channel alone makes the state critical.
  tx_high.upstream_channels.channels[2].tx_dbmv = 55.5f;
  // Unlocked upstream channels send nothing: their level is not judged.
  RunRecord tx_unlocked = tx_high;
  tx_unlocked.upstream_channels.channels[2].locked = false;
  RunRecord uncorrectable_warning = Line(healthy);
  uncorrectable_warning.downstream_growth =
      Grown(300, {On(2, Counter::kPostRsErrors, 20), On(5, Counter::kPostRsErrors, 40)});
  RunRecord uncorrectable_critical = Line(healthy);
  // 101 over one minute is just above the critical 100. Channel 5's growth is in corrected
  // codewords, which the rate ignores, so only channel 2 is named.
  uncorrectable_critical.downstream_growth =
      Grown(60, {On(2, Counter::kPostRsErrors, 101), On(5, Counter::kPreRsErrors, 5)});
  RunRecord t3 = Line(healthy);
  t3.upstream_growth = Grown(300, {On(3, Counter::kT3Timeouts, 1)});
  RunRecord t4 = Line(healthy);
  // The T4 growth on channels 3 and 4 is summed to +3 and is critical at any growth, where T3
  // growth only warns.
  t4.upstream_growth = Grown(300, {On(3, Counter::kT4Timeouts, 1), On(4, Counter::kT4Timeouts, 2)});
  RunRecord restarted = Line(healthy);
  // Both windows restarted with no growth, yet the expected output holds a single restart finding
  // and the state stays OK.
  restarted.upstream_growth = Grown(300, {}, true);
  restarted.downstream_growth = Grown(300, {}, true);
  RunRecord under_a_minute = Line(healthy);
  // 30 seconds is under Grown's 60-second limit, so no rate is set: the 1000 uncorrectable
  // codewords are not judged, while the T3 timeout, which needs no rate, still warns.
  under_a_minute.downstream_growth = Grown(30, {On(2, Counter::kPostRsErrors, 1000)});
  under_a_minute.upstream_growth = Grown(30, {On(3, Counter::kT3Timeouts, 1)});
  // An hour's window over a history of 7 minutes.
  RunRecord short_history = Line(healthy);
  // reach_seconds equal to the span means the history covers only 7 minutes; 7000 over 7 minutes
  // gives 1000 a minute, above the critical 100.
  short_history.upstream_growth = Grown(420, {On(2, Counter::kT3Timeouts, 3)}, false, 420);
  short_history.downstream_growth = Grown(420, {On(2, Counter::kPostRsErrors, 7000)}, false, 420);
  for (GrowthRecord* growth : {&short_history.upstream_growth, &short_history.downstream_growth}) {
    // Set after Grown, so the texts name a 60 min window while the data reach back only 7 minutes.
    growth->window.window_minutes = 60;
  }
  RunRecord unwritable = Line(healthy);
  // A save error on both pages gives one finding, and the T4 growth in the upstream window is not
  // judged, so the state stays a warning rather than critical.
  unwritable.upstream.save_error = "the store cannot be written";
  unwritable.downstream.save_error = "the store cannot be written";
  unwritable.upstream_growth = Grown(300, {On(3, Counter::kT4Timeouts, 1)});

  const struct {
    const char* name;
    RunRecord record;
    int state;
    std::vector<std::string> findings;
  } cases[] = {
      {"healthy", Line(healthy), kCheckOk, {}},
      {"one channel low while the average is fine",
       Line(Down(8, true, -16, 38)),
       kCheckCritical,
       {"downstream channel 8 RX -16 dBmV (critical: outside -15:15)"}},
      {"one MER low",
       Line(Down(8, true, 3, 31.5f)),
       kCheckWarning,
       {"downstream channel 8 MER 31.5 dB (warning: below 33)"}},
      {"one unlocked, its N/A levels not judged",
       Line(Down(8, false, 0, 0)),
       kCheckWarning,
       {"downstream channel 8 not locked"}},
      {"none locked",
       all_unlocked,
       kCheckCritical,
       {"no downstream channel locked", "downstream channel 1 not locked",
        "downstream channel 2 not locked", "downstream channel 3 not locked",
        "downstream channel 4 not locked", "downstream channel 5 not locked",
        "downstream channel 6 not locked", "downstream channel 7 not locked",
        "downstream channel 8 not locked"}},
      {"an upstream channel too high",
       tx_high,
       kCheckCritical,
       {"upstream channel 3 TX 55.5 dBmV (critical: outside 30:54)"}},
      {"an unlocked upstream channel's level is not judged", tx_unlocked, kCheckOk, {}},
      {"uncorrectable codewords above 10 a minute",
       uncorrectable_warning,
       kCheckWarning,
       {"uncorrectable codewords 12 a minute on downstream channels 2, 5 in the last 5 min "
        "(warning: above 10)"}},
      {"above 100 a minute",
       uncorrectable_critical,
       kCheckCritical,
       {"uncorrectable codewords 101 a minute on downstream channel 2 in the last 1 min "
        "(critical: above 100)"}},
      {"a T3 timeout",
       t3,
       kCheckWarning,
       {"T3 timeouts +1 on upstream channel 3 in the last 15 min (warning: above 0)"}},
      {"T4 timeouts on two channels",
       t4,
       kCheckCritical,
       {"T4 timeouts +3 on upstream channels 3, 4 in the last 15 min (critical: above 0)"}},
      {"a restart is said once and alerts nothing",
       restarted,
       kCheckOk,
       {"the modem restarted in the last 15 min"}},
      {"under a minute of samples: timeouts judged, no rate",
       under_a_minute,
       kCheckWarning,
       {"T3 timeouts +1 on upstream channel 3 in the last 15 min (warning: above 0)",
        "less than a minute of downstream samples in the last 15 min: uncorrectable codewords "
        "not judged"}},
      {"a history shorter than the window says how far back it reaches",
       short_history,
       kCheckCritical,
       {"uncorrectable codewords 1000 a minute on downstream channel 2 in the last 7 min, all the "
        "history holds of the 60 min window (critical: above 100)",
        "T3 timeouts +3 on upstream channel 2 in the last 7 min, all the history holds of the 60 "
        "min window (warning: above 0)"}},
      {"a store that cannot be written, said once",
       unwritable,
       kCheckWarning,
       {"the store cannot be written: no bridge, no growth judged"}},
  };
  for (const auto& c : cases) {
    const LineHealth health = CheckLineHealth(c.record, DefaultCheckThresholds());
    std::vector<std::string> texts;
    // Starting from OK means a record with no findings counts as OK, as the healthy case expects.
    int state = kCheckOk;
    for (const HealthFinding& finding : health.findings) {
      texts.push_back(finding.text);
      state = std::max(state, finding.state);
    }
    EXPECT_EQ(texts, c.findings) << c.name;
    EXPECT_EQ(state, c.state) << c.name;
  }
}

TEST(LineHealthCheckTest, PerformanceDataSumsTheCounters) {
  RunRecord record = Line(Down(8, true, 3, 38));
  // Channel 0's post-RS counter is the largest 64-bit unsigned value, and the expected post_rs sum
  // is that same value.
  record.downstream_channels.channels[0].post_rs_errors = 18446744073709551615u;
  record.downstream_growth = Grown(120, {On(1, Counter::kPostRsErrors, 3)});
  // 3 uncorrectable codewords over 120 s give 1.5 a minute, written with the warning and critical
  // limits 10 and 100; the counters follow as summed totals with the c suffix.
  EXPECT_EQ(CheckLineHealth(record, DefaultCheckThresholds()).performance,
            (std::vector<std::string>{"uncorrectable_per_minute=1.5;10;100", "pre_rs=800c",
                                      "post_rs=18446744073709551615c", "t3=8c", "t4=0c"}));
}

}  // namespace
