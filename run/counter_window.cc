#include "run/counter_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "store/bridge.h"

namespace {

constexpr std::uint64_t k31Bits = std::uint64_t{1} << 31;
constexpr std::uint64_t k32Bits = std::uint64_t{1} << 32;

template <typename Item>
const Item* FindChannel(const std::vector<Item>& items, const CounterChannel& key) {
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

constexpr unsigned kCounterCount = sizeof kAllCounters / sizeof kAllCounters[0];

// The modem restarted within |step|, ending at the sample |now|: the step
// tells no growth, and the counters that read 0 were reset, so growth counts
// from their 0 on.
void TakeRestart(HistoryStep& step, std::vector<ChannelSample>& now) {
  step.restarted = true;
  step.growth.clear();
  for (ChannelSample& channel : now) {
    for (unsigned i = 0; i < kCounterCount; ++i) {
      if ((channel.zeroed >> i & 1) != 0) CounterOf(channel.counters, kAllCounters[i]) = 0;
    }
    channel.zeroed = 0;
  }
}

// Calls |visit|(the channel before, the channel now, the counter's bit in
// |zeroed|, the counter, its value before, its value now) for each counter
// of a channel that both samples hold.
template <typename Visit>
void ForEachPair(const std::vector<ChannelSample>& before, std::vector<ChannelSample>& now,
                 Visit visit) {
  for (ChannelSample& channel : now) {
    const ChannelSample* old = FindChannel(before, channel.channel);
    if (old == nullptr) continue;
    for (unsigned i = 0; i < kCounterCount; ++i) {
      const std::optional<std::uint64_t>& was = CounterOf(old->counters, kAllCounters[i]);
      std::optional<std::uint64_t>& is = CounterOf(channel.counters, kAllCounters[i]);
      if (!was || !is) continue;
      visit(*old, channel, static_cast<unsigned char>(1u << i), kAllCounters[i], *was, is);
    }
  }
}

// The step from |before| to |now|, each counter of each channel judged alone.
// A counter that reads 0 after a higher value keeps that value in |now|: a
// channel shown once unlocked with zeroed counters, and back with its old
// totals, grew by nothing.
HistoryStep StepTo(const std::vector<ChannelSample>& before, std::vector<ChannelSample>& now,
                   DateTime end) {
  // Counters back from a 0 below their old values say the 0 was a reset;
  // when most say so, the 0s were a restart's, and all count from them.
  std::size_t back_above = 0;
  std::size_t back_below = 0;
  ForEachPair(before, now,
              [&](const ChannelSample& old, const ChannelSample&, unsigned char bit, Counter,
                  std::uint64_t was, const std::optional<std::uint64_t>& is) {
                if ((old.zeroed & bit) == 0 || *is == 0) return;
                ++(*is >= was ? back_above : back_below);
              });
  const bool zeros_were_resets = back_below > back_above;

  HistoryStep step;
  step.end = end;
  std::size_t telling = 0;
  std::size_t went_down = 0;
  ForEachPair(before, now,
              [&](const ChannelSample& old, ChannelSample& channel, unsigned char bit,
                  Counter counter, std::uint64_t was, std::optional<std::uint64_t>& is) {
                const bool was_zeroed = (old.zeroed & bit) != 0;
                // A counter that was 0, or read 0, cannot show a restart.
                if (was > 0 && !was_zeroed) {
                  ++telling;
                  if (*is < was) ++went_down;
                }
                std::uint64_t amount = 0;
                if (*is == 0 && was > 0) {
                  channel.zeroed |= bit;
                  is = was;
                } else if (was_zeroed) {
                  // Back above its old value it grew past it; below, it
                  // started again from the 0 it read.
                  amount = *is >= was && !zeros_were_resets ? *is - was : *is;
                } else {
                  amount = GrowthOf(was, *is);
                }
                if (amount > 0 && IsJudged(counter)) {
                  step.growth.push_back({channel.channel, counter, amount});
                }
              });
  // Most counters that had counted going down at once is the modem starting
  // afresh: what they show then, the start-up's own events included, is no
  // growth of this step.
  if (went_down * 2 > telling) TakeRestart(step, now);
  return step;
}

// |channels| with each key once, the first of a repeated key kept.
std::vector<ChannelSample> Deduplicated(const std::vector<ChannelSample>& channels) {
  std::vector<ChannelSample> sample;
  for (const ChannelSample& channel : channels) {
    if (FindChannel(sample, channel.channel) == nullptr) sample.push_back(channel);
  }
  return sample;
}

bool StartsAfresh(const CounterHistory& history, const std::string& modem, DateTime now) {
  return history.modem != modem || now < LastSampleTime(history);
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

}  // namespace

DateTime LastSampleTime(const CounterHistory& history) {
  return history.steps.empty() ? history.start : history.steps.back().end;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  return b > most - a ? most : a + b;
}

bool ShowsRestart(const CounterHistory& history, const std::string& modem, DateTime now,
                  const std::vector<ChannelSample>& channels) {
  if (StartsAfresh(history, modem, now)) return false;
  std::vector<ChannelSample> sample = Deduplicated(channels);
  return StepTo(history.last_sample, sample, now).restarted;
}

void AddSample(CounterHistory& history, const std::string& modem, DateTime now,
               const std::vector<ChannelSample>& channels, bool restarted) {
  std::vector<ChannelSample> sample = Deduplicated(channels);
  if (StartsAfresh(history, modem, now)) {
    history = CounterHistory{};
    history.modem = modem;
    history.start = now;
  } else {
    history.steps.push_back(StepTo(history.last_sample, sample, now));
    if (restarted) TakeRestart(history.steps.back(), sample);
  }
  history.last_sample = std::move(sample);

  // The oldest sample kept is the last at or before the longest window's
  // start, so that the history holds all of it.
  const DateTime oldest = now - kLongestWindowMinutes * 60 / kSecondsPerDay;
  while (!history.steps.empty() && history.steps.front().end <= oldest) {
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
  const auto seconds = [](DateTime days) {
    return std::round(static_cast<double>(days * kSecondsPerDay) * 1000) / 1000;
  };
  if (first_start) window.span_seconds = seconds(last_end - *first_start);
  window.reach_seconds = window_minutes * 60.0;
  // A history begun inside the window holds all there is of it; one that
  // lost its oldest samples for room holds less.
  if (history.lost_oldest && history.start > from) {
    window.reach_seconds = std::max(0.0, seconds(now - history.start));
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

bool ShortOfWindow(const WindowGrowth& window) {
  return window.reach_seconds < window.window_minutes * 60.0;
}

std::vector<CounterChannel> ChannelsThatGrew(const WindowGrowth& window, Counter counter) {
  std::vector<CounterChannel> channels;
  for (const CounterGrowth& growth : window.growth) {
    if (growth.counter == counter) channels.push_back(growth.channel);
  }
  return channels;
}
