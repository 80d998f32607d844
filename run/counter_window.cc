#include "run/counter_window.h"

#include <cmath>
#include <limits>

#include "store/bridge.h"

namespace {

constexpr std::uint64_t k31Bits = std::uint64_t{1} << 31;
constexpr std::uint64_t k32Bits = std::uint64_t{1} << 32;

template <typename Item>
const Item* FindChannel(const std::vector<Item>& items, const ChannelKey& key) {
  for (const Item& item : items) {
    if (item.channel == key) return &item;
  }
  return nullptr;
}

// Adds |more| to the growth held for its channel and counter.
void AddGrowth(std::vector<CounterGrowth>& growth, const CounterGrowth& more) {
  for (CounterGrowth& held : growth) {
    if (held.channel == more.channel && held.counter == more.counter) {
      held.amount = SaturatingAdd(held.amount, more.amount);
      return;
    }
  }
  growth.push_back(more);
}

// A counter that went down wrapped at 32 bits when it was in the top half of
// them; else it alone started again from 0.
std::uint64_t GrowthOf(std::uint64_t before, std::uint64_t now) {
  if (now >= before) return now - before;
  if (before >= k31Bits && before < k32Bits) return now + k32Bits - before;
  return now;
}

HistoryStep StepTo(const std::vector<ChannelSample>& before, const std::vector<ChannelSample>& now,
                   DateTime end) {
  HistoryStep step;
  step.end = end;
  std::size_t in_both = 0;
  std::size_t went_down = 0;
  for (const ChannelSample& channel : now) {
    const ChannelSample* old = FindChannel(before, channel.channel);
    if (old == nullptr) continue;
    for (Counter counter : kAllCounters) {
      const std::optional<std::uint64_t>& was = CounterOf(old->counters, counter);
      const std::optional<std::uint64_t>& is = CounterOf(channel.counters, counter);
      if (!was || !is) continue;
      ++in_both;
      if (*is < *was) ++went_down;
      const std::uint64_t amount = GrowthOf(*was, *is);
      if (amount > 0) step.growth.push_back({channel.channel, counter, amount});
    }
  }
  // Most counters going down at once is the modem starting afresh: what they
  // show then is no growth of this step.
  if (went_down * 2 > in_both) {
    step.restarted = true;
    step.growth.clear();
  }
  return step;
}

// Merges the two adjacent steps that together cover the least time, so the
// steps stay spread evenly over the history.
void MergeShortestPair(CounterHistory& history) {
  std::size_t best = 0;
  DateTime best_length = std::numeric_limits<DateTime>::infinity();
  for (std::size_t i = 0; i + 1 < history.steps.size(); ++i) {
    const DateTime start = i == 0 ? history.start : history.steps[i - 1].end;
    if (history.steps[i + 1].end - start < best_length) {
      best_length = history.steps[i + 1].end - start;
      best = i;
    }
  }
  HistoryStep& kept = history.steps[best];
  const HistoryStep& next = history.steps[best + 1];
  kept.end = next.end;
  kept.restarted = kept.restarted || next.restarted;
  for (const CounterGrowth& growth : next.growth) AddGrowth(kept.growth, growth);
  history.steps.erase(history.steps.begin() + static_cast<std::ptrdiff_t>(best) + 1);
}

DateTime LastSampleTime(const CounterHistory& history) {
  return history.steps.empty() ? history.start : history.steps.back().end;
}

}  // namespace

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  return b > most - a ? most : a + b;
}

void AddSample(CounterHistory& history, const std::string& modem, DateTime now,
               const std::vector<ChannelSample>& channels) {
  std::vector<ChannelSample> sample;
  for (const ChannelSample& channel : channels) {
    if (FindChannel(sample, channel.channel) == nullptr) sample.push_back(channel);
  }
  if (history.modem != modem || now < LastSampleTime(history)) {
    history = CounterHistory{};
    history.modem = modem;
    history.start = now;
  } else {
    history.steps.push_back(StepTo(history.last_sample, sample, now));
  }
  history.last_sample = std::move(sample);

  const DateTime oldest = now - kLongestWindowMinutes * 60 / kSecondsPerDay;
  while (!history.steps.empty() && history.start < oldest) {
    history.start = history.steps.front().end;
    history.steps.erase(history.steps.begin());
  }
  while (history.steps.size() > kMaxHistorySteps) MergeShortestPair(history);
}

WindowGrowth JudgeWindow(const CounterHistory& history, DateTime now, int window_minutes) {
  WindowGrowth window;
  window.window_minutes = window_minutes;
  // A millisecond of slack: times in days are no finer than that.
  const DateTime slack = 0.001 / kSecondsPerDay;
  const DateTime from = now - window_minutes * 60 / kSecondsPerDay - slack;
  DateTime step_start = history.start;
  std::optional<DateTime> first_start;
  DateTime last_end = 0;
  for (const HistoryStep& step : history.steps) {
    const DateTime start = step_start;
    step_start = step.end;
    if (start < from || step.end > now + slack) continue;
    if (!first_start) first_start = start;
    last_end = step.end;
    ++window.steps;
    window.restarted = window.restarted || step.restarted;
    for (const CounterGrowth& growth : step.growth) AddGrowth(window.growth, growth);
  }
  // To the millisecond: a time of day in days holds no finer, and a minute
  // of samples must not come out a hair short of one.
  if (first_start) {
    window.span_seconds =
        std::round(static_cast<double>((last_end - *first_start) * kSecondsPerDay) * 1000) / 1000;
  }
  if (window.span_seconds >= 60) {
    window.uncorrectable_per_minute =
        static_cast<double>(TotalGrowth(window, Counter::kPostRsErrors)) /
        (window.span_seconds / 60);
  }
  return window;
}

std::uint64_t TotalGrowth(const WindowGrowth& window, Counter counter) {
  std::uint64_t total = 0;
  for (const CounterGrowth& growth : window.growth) {
    if (growth.counter == counter) total = SaturatingAdd(total, growth.amount);
  }
  return total;
}

std::vector<ChannelKey> ChannelsThatGrew(const WindowGrowth& window, Counter counter) {
  std::vector<ChannelKey> channels;
  for (const CounterGrowth& growth : window.growth) {
    if (growth.counter == counter) channels.push_back(growth.channel);
  }
  return channels;
}
