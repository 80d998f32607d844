// The counter policy: how a sample extends a page's history, and how much
// each counter grew within a window of it.
//
// A step counts toward a window only when it starts inside it: growth is
// told for the time the samples cover and never for time before the window,
// so after an outage the step across it counts nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/counter_history.h"
#include "store/utils.h"

// The window -CHECK judges unless told otherwise, and the longest it may
// judge, in minutes; the history keeps the steps of the longest.
constexpr int kDefaultWindowMinutes = 15;
constexpr int kLongestWindowMinutes = 60;
// Steps a history holds at most; past that, adjacent steps are merged.
constexpr std::size_t kMaxHistorySteps = 90;

// Adds the sample |channels| of |modem|'s page, taken at |now|. A history of
// another modem, or from a time after |now|, is started afresh. A channel key
// seen before in |channels| is skipped. |restarted|: the modem's other page
// showed it restarted since this page's last sample, so this step tells no
// growth either.
void AddSample(CounterHistory& history, const std::string& modem, DateTime now,
               const std::vector<ChannelSample>& channels, bool restarted = false);

// Whether the counters of |channels| show the modem restarted since the
// history's last sample: more than half of those that had counted went down.
bool ShowsRestart(const CounterHistory& history, const std::string& modem, DateTime now,
                  const std::vector<ChannelSample>& channels);

// When the history's last sample was taken.
DateTime LastSampleTime(const CounterHistory& history);

struct WindowGrowth {
  int window_minutes = kDefaultWindowMinutes;
  // Steps used, and the seconds they cover, from the sample at the start of
  // the first to the last one's end.
  std::size_t steps = 0;
  double span_seconds = 0;
  // How far back the history reaches in the window: all of it, or when the
  // history lost older samples for room, the seconds since its oldest.
  double reach_seconds = 0;
  // A step in the window saw the modem start afresh.
  bool restarted = false;
  // Summed over the steps used, per channel and counter, never 0.
  std::vector<CounterGrowth> growth;
  // Uncorrectable codewords (Post RS) a minute over the span; none when the
  // span is shorter than a minute.
  std::optional<double> uncorrectable_per_minute;
};

// The growth over the |window_minutes| before |now|.
WindowGrowth JudgeWindow(const CounterHistory& history, DateTime now, int window_minutes);

// Whether the history reaches back less than the whole window.
bool ShortOfWindow(const WindowGrowth& window);

// |counter|'s growth summed over the channels; the channels that grew.
std::uint64_t TotalGrowth(const WindowGrowth& window, Counter counter);
std::vector<CounterChannel> ChannelsThatGrew(const WindowGrowth& window, Counter counter);

// |a| + |b|, or the largest count when that is past 64 bits: a sum of
// counters never wraps to a small number that would look like health.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b);
