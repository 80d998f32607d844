// A counter history as text, for comparing histories in tests.
#pragma once

#include <cstdio>
#include <string>

#include "store/counter_history.h"

inline std::string HistoryText(const CounterHistory& history) {
  char start[40];
  std::snprintf(start, sizeof start, "%.17g", history.start);
  std::string text = "modem " + history.modem + " from " + start + "; sample";
  for (const ChannelSample& sample : history.last_sample) {
    text += " " + std::to_string(sample.channel.id) + "@" +
            std::to_string(sample.channel.frequency_hz) + "=";
    for (Counter counter : kAllCounters) {
      const std::optional<std::uint64_t>& value = CounterOf(sample.counters, counter);
      text += (value ? std::to_string(*value) : "-") + "/";
    }
  }
  for (const HistoryStep& step : history.steps) {
    char end[40];
    std::snprintf(end, sizeof end, "%.17g", step.end);
    text += std::string("; step to ") + end + (step.restarted ? " restarted" : "");
    for (const CounterGrowth& growth : step.growth) {
      text += " " + std::to_string(growth.channel.id) + "@" +
              std::to_string(growth.channel.frequency_hz) + "#" +
              std::to_string(static_cast<int>(growth.counter)) + "+" +
              std::to_string(growth.amount);
    }
  }
  return text;
}
