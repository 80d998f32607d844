// A baseline as one line of text, so that tests compare baselines whole and
// a failure shows both of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "store/counter_baseline.h"

inline std::string BaselineText(const CounterBaseline& baseline) {
  // The time's bits, so that -0.0 and 0.0 differ as they do in the store.
  std::uint64_t bits;
  std::memcpy(&bits, &baseline.read_at, sizeof bits);
  std::string text = "read_at bits " + std::to_string(bits) + ":";
  for (const CounterBaseline::Channel& channel : baseline.channels) {
    text += " [" + std::to_string(channel.channel_id);
    for (const auto& counter : channel.counters) {
      text += counter ? " " + std::to_string(*counter) : std::string(" -");
    }
    text += "]";
  }
  return text;
}
