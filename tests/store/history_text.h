// Counter histories for tests: a downstream channel's sample, and a history
// as text for comparing.
#pragma once

#include <cstdio>
#include <string>

#include "store/counter_history.h"

// Downstream channel |id| at a frequency of its own, with these counters.
inline ChannelSample Down(std::uint64_t id, std::uint64_t post_rs, std::uint64_t pre_rs) {
  // Each id gets its own frequency of 591000000 + 8000000 × id Hz, so id 3 sits at 615000000 Hz.
  // Only the two RS counters are set; the others keep ChannelSample's defaults.
  ChannelSample sample;
  sample.channel = {id, 591000000 + 8000000 * id};
  sample.counters.post_rs_errors = post_rs;
  sample.counters.pre_rs_errors = pre_rs;
  return sample;
}

// Puts every field that a round trip must keep into one string. A failed comparison then shows in
// the test output exactly where two histories differ.
inline std::string HistoryText(const CounterHistory& history) {
  char start[40];
  // %.17g prints enough digits to tell any two doubles apart, so a start that lost precision in
  // storage prints as different text.
  std::snprintf(start, sizeof start, "%.17g", history.start);
  std::string text = "modem " + history.modem + " from " + start +
                     (history.lost_oldest ? " (older lost)" : "") + "; sample";
  for (const ChannelSample& sample : history.last_sample) {
    text += " " + std::to_string(sample.channel.id) + "@" +
            std::to_string(sample.channel.frequency_hz) + "=";
    // Every counter in kAllCounters is printed in order, with "-" when unset and a "/" after each.
    // The position alone tells which counter a number belongs to.
    for (Counter counter : kAllCounters) {
      const std::optional<std::uint64_t>& value = CounterOf(sample.counters, counter);
      text += (value ? std::to_string(*value) : "-") + "/";
    }
    // Only a nonzero zeroed count is printed. It follows the last "/" directly.
    if (sample.zeroed != 0) text += "zeroed " + std::to_string(sample.zeroed);
  }
  for (const HistoryStep& step : history.steps) {
    char end[40];
    std::snprintf(end, sizeof end, "%.17g", step.end);
    text += std::string("; step to ") + end + (step.restarted ? " restarted" : "");
    // Each growth prints as id@frequency#counter+amount, with the counter as its enum's integer
    // value.
    for (const CounterGrowth& growth : step.growth) {
      text += " " + std::to_string(growth.channel.id) + "@" +
              std::to_string(growth.channel.frequency_hz) + "#" +
              std::to_string(static_cast<int>(growth.counter)) + "+" +
              std::to_string(growth.amount);
    }
  }
  return text;
}
