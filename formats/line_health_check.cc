#include "formats/line_health_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "formats/alert_range.h"
#include "formats/number_text.h"
#include "run/counter_window.h"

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
    // An OFDMA block's level is per 6 MHz of a wide block: today's ranges do
    // not fit it.
    if (up[i].kind != ChannelKind::kScQam) continue;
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
    } else {
      // A page without a lock column lists the channels it acquired.
      ++locked;
    }
    // An OFDM block is judged on its lock only (its level is per 6 MHz of a
    // wide block, and its MER needs differ).
    if (down[i].kind != ChannelKind::kScQam) continue;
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

// " on upstream channels 2, 5": where |counter| grew.
std::string WhereGrown(const char* page, const WindowGrowth& window, Counter counter) {
  const std::vector<CounterChannel> channels = ChannelsThatGrew(window, counter);
  if (channels.empty()) return "";
  std::string text =
      std::string(" on ") + page + (channels.size() == 1 ? " channel " : " channels ");
  for (std::size_t i = 0; i < channels.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(channels[i].id);
  }
  return text;
}

std::string InTheLast(double minutes) { return " in the last " + PlainDecimal(minutes) + " min"; }

// " in the last 15 min" for growth over |minutes| of the window; where the
// history reaches back less than the window, how far it does.
std::string InTheWindow(const WindowGrowth& window, double minutes) {
  if (!ShortOfWindow(window)) return InTheLast(minutes);
  return InTheLast(std::min(minutes, std::round(window.reach_seconds / 6) / 10)) +
         ", all the history holds of the " + std::to_string(window.window_minutes) + " min window";
}

// Whether the page's history can be judged; a warning when it could not
// be kept.
bool Judgeable(const PageRecord& page, const GrowthRecord& growth,
               std::vector<HealthFinding>& findings) {
  if (!page.save_error.empty()) {
    const HealthFinding finding{kCheckWarning, page.save_error + ": no bridge, no growth judged"};
    // Both pages fail alike; once is enough.
    if (std::none_of(findings.begin(), findings.end(),
                     [&](const HealthFinding& held) { return held.text == finding.text; })) {
      findings.push_back(finding);
    }
    return false;
  }
  return growth.has_history;
}

void JudgeCounters(const RunRecord& record, const CheckThresholds& thresholds,
                   std::vector<HealthFinding>& findings, std::vector<std::string>& performance) {
  const GrowthRecord& down = record.downstream_growth;
  if (Judgeable(record.downstream, down, findings)) {
    const WindowGrowth& window = down.window;
    if (window.uncorrectable_per_minute) {
      // To the hundredth, as printed and judged, over the minutes judged.
      const double per_minute = std::round(*window.uncorrectable_per_minute * 100) / 100;
      const std::string rate = PlainDecimal(per_minute);
      JudgeGrowth("uncorrectable codewords", per_minute,
                  rate + " a minute" + WhereGrown("downstream", window, Counter::kPostRsErrors) +
                      InTheWindow(window, std::round(window.span_seconds / 6) / 10),
                  thresholds.uncorrectable, findings);
      performance.push_back("uncorrectable_per_minute=" + rate + ";" +
                            RangeText(thresholds.uncorrectable.warning) + ";" +
                            RangeText(thresholds.uncorrectable.critical));
    } else if (window.steps > 0) {
      // A first sample has nothing to compare yet: nothing to say either.
      findings.push_back({kCheckOk, "less than a minute of downstream samples" +
                                        InTheLast(window.window_minutes) +
                                        ": uncorrectable codewords not judged"});
    }
  }

  const GrowthRecord& up = record.upstream_growth;
  if (Judgeable(record.upstream, up, findings)) {
    const struct {
      const char* name;
      Counter counter;
      const ReadingThresholds& thresholds;
    } timeouts[] = {{"T3 timeouts", Counter::kT3Timeouts, thresholds.t3},
                    {"T4 timeouts", Counter::kT4Timeouts, thresholds.t4}};
    for (const auto& timeout : timeouts) {
      const std::uint64_t growth = TotalGrowth(up.window, timeout.counter);
      JudgeGrowth(timeout.name, static_cast<double>(growth),
                  "+" + std::to_string(growth) +
                      WhereGrown("upstream", up.window, timeout.counter) +
                      InTheWindow(up.window, up.window.window_minutes),
                  timeout.thresholds, findings);
    }
  }

  // A restart changes no state: what it cost shows in the levels and locks.
  const std::pair<const PageRecord*, const GrowthRecord*> pages[] = {{&record.upstream, &up},
                                                                     {&record.downstream, &down}};
  for (const auto& [page, growth] : pages) {
    if (page->save_error.empty() && growth->has_history && growth->window.restarted) {
      findings.push_back(
          {kCheckOk, "the modem restarted" + InTheLast(growth->window.window_minutes)});
      break;
    }
  }
}

// A counter summed over the channels that hold it; none when none does.
template <typename Channel, typename Field>
std::optional<std::uint64_t> Sum(const std::vector<Channel>& channels, Field counter) {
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
