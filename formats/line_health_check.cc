#include "formats/line_health_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "formats/alert_range.h"
#include "formats/number_text.h"
#include "run/counter_growth.h"

namespace {

std::string ChannelName(const char* page, const std::optional<std::uint64_t>& id,
                        std::size_t column) {
  // A channel the page gives no id is named by its column, counted from 1.
  return std::string(page) + " channel " +
         (id ? std::to_string(*id) : "in column " + std::to_string(column + 1));
}

// A level of one channel judged by the ranges of its average.
void JudgeLevel(const std::string& channel, const char* name, const char* unit,
                const std::optional<Reading>& value, const ReadingThresholds& thresholds,
                std::vector<HealthFinding>& findings) {
  if (!value) return;
  const int state = ReadingState(PrintedValue(*value), thresholds);
  if (state == kCheckOk) return;
  findings.push_back({state, channel + " " + name + " " + ShortestDecimal(*value) + " " + unit +
                                 " (" + RangeNote(state, thresholds) + ")"});
}

void JudgeChannels(const RunRecord& record, const CheckThresholds& thresholds,
                   std::vector<HealthFinding>& findings) {
  const std::vector<UpstreamChannel>& up = record.upstream_channels.channels;
  for (std::size_t i = 0; i < up.size(); ++i) {
    // A channel the page marks unlocked transmits nothing worth a range.
    if (up[i].locked == false) continue;
    JudgeLevel(ChannelName("upstream", up[i].channel_id, i), "TX", "dBmV", up[i].tx_dbmv,
               thresholds.tx, findings);
  }

  const std::vector<DownstreamChannel>& down = record.downstream_channels.channels;
  std::size_t with_lock = 0;
  std::size_t locked = 0;
  for (std::size_t i = 0; i < down.size(); ++i) {
    const std::string name = ChannelName("downstream", down[i].channel_id, i);
    if (down[i].locked) {
      ++with_lock;
      if (*down[i].locked) {
        ++locked;
      } else {
        findings.push_back({kCheckWarning, name + " not locked"});
        // An unlocked channel's levels mean nothing.
        continue;
      }
    }
    JudgeLevel(name, "RX", "dBmV", down[i].rx_dbmv, thresholds.rx, findings);
    JudgeLevel(name, "MER", "dB", down[i].mer_db, thresholds.mer, findings);
  }
  if (with_lock > 0 && locked == 0) {
    findings.push_back({kCheckCritical, "no downstream channel locked"});
  }
}

// |text| read back as a number; |value| when it cannot be.
double ReadBack(const std::string& text, double value) {
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Counts and rates are judged as printed, like the readings.
double Printed(double value) { return ReadBack(PlainDecimal(value), value); }

// The growth of one counter; its state, with a finding when it alerts.
void JudgeGrowth(const std::string& what, double value, const std::string& value_text,
                 const ReadingThresholds& thresholds, std::vector<HealthFinding>& findings) {
  const int state = ReadingState(Printed(value), thresholds);
  if (state == kCheckOk) return;
  findings.push_back({state, what + " " + value_text + " (" + RangeNote(state, thresholds) + ")"});
}

void JudgeCounters(const RunRecord& record, const CheckThresholds& thresholds,
                   std::vector<HealthFinding>& findings, std::vector<std::string>& performance) {
  const CounterGrowth& down = record.downstream_growth;
  if (down.state == CounterGrowth::State::kReset) {
    findings.push_back({kCheckOk, "downstream counters reset (the modem restarted)"});
  } else if (down.state == CounterGrowth::State::kGrown && down.seconds > 0) {
    // To the hundredth, as printed and judged.
    const double per_minute =
        std::round(static_cast<double>(down.growth[0]) / (down.seconds / 60) * 100) / 100;
    const std::string rate = PlainDecimal(per_minute);
    JudgeGrowth("uncorrectable codewords", per_minute, rate + " a minute", thresholds.uncorrectable,
                findings);
    performance.push_back("uncorrectable_per_minute=" + rate + ";" +
                          RangeText(thresholds.uncorrectable.warning) + ";" +
                          RangeText(thresholds.uncorrectable.critical));
  }

  const CounterGrowth& up = record.upstream_growth;
  if (up.state == CounterGrowth::State::kReset) {
    findings.push_back({kCheckOk, "upstream counters reset (the modem restarted)"});
  } else if (up.state == CounterGrowth::State::kGrown) {
    const struct {
      const char* name;
      std::uint64_t growth;
      const ReadingThresholds& thresholds;
    } timeouts[] = {{"T3 timeouts", up.growth[0], thresholds.t3},
                    {"T4 timeouts", up.growth[1], thresholds.t4}};
    for (const auto& timeout : timeouts) {
      JudgeGrowth(timeout.name, static_cast<double>(timeout.growth),
                  "+" + std::to_string(timeout.growth) + " since the last run", timeout.thresholds,
                  findings);
    }
  }
}

// A counter summed over the channels that hold it; none when none does.
template <typename Channel, typename Counter>
std::optional<std::uint64_t> Sum(const std::vector<Channel>& channels, Counter counter) {
  std::optional<std::uint64_t> sum;
  for (const Channel& channel : channels) {
    const std::optional<std::uint64_t> value = counter(channel);
    if (value) sum = SaturatingAdd(sum.value_or(0), *value);
  }
  return sum;
}

void AddCounterSums(const RunRecord& record, std::vector<std::string>& performance) {
  const std::vector<DownstreamChannel>& down = record.downstream_channels.channels;
  const std::vector<UpstreamChannel>& up = record.upstream_channels.channels;
  const std::pair<const char*, std::optional<std::uint64_t>> sums[] = {
      {"pre_rs", Sum(down, [](const DownstreamChannel& c) { return c.pre_rs_errors; })},
      {"post_rs", Sum(down, [](const DownstreamChannel& c) { return c.post_rs_errors; })},
      {"t3", Sum(up, [](const UpstreamChannel& c) { return c.timeouts[2]; })},
      {"t4", Sum(up, [](const UpstreamChannel& c) { return c.timeouts[3]; })},
  };
  for (const auto& [label, sum] : sums) {
    if (sum) performance.push_back(std::string(label) + "=" + std::to_string(*sum) + "c");
  }
}

}  // namespace

double PrintedValue(Reading value) { return ReadBack(ShortestDecimal(value), value); }

std::string RangeNote(int state, const ReadingThresholds& thresholds) {
  const bool critical = state == kCheckCritical;
  return std::string(critical ? "critical: " : "warning: ") +
         BreachText(critical ? thresholds.critical : thresholds.warning);
}

LineHealth CheckLineHealth(const RunRecord& record, const CheckThresholds& thresholds) {
  LineHealth health;
  JudgeChannels(record, thresholds, health.findings);
  JudgeCounters(record, thresholds, health.findings, health.performance);
  AddCounterSums(record, health.performance);
  std::stable_sort(
      health.findings.begin(), health.findings.end(),
      [](const HealthFinding& a, const HealthFinding& b) { return a.state > b.state; });
  return health;
}
