// One page's error counters per channel, as the last run that read the page
// found them, and when: what -CHECK judges their growth against.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/registry_variables.h"
#include "store/utils.h"

// Channels a baseline keeps, as many as the channel reader keeps of a page.
constexpr std::size_t kMaxBaselineChannels = 128;

struct CounterBaseline {
  struct Channel {
    std::uint64_t channel_id = 0;
    // Downstream: Post RS then Pre RS errors; upstream: T3 then T4 timeouts.
    std::array<std::optional<std::uint64_t>, 2> counters;
  };
  // When the counters were read; 0 when there is no baseline.
  DateTime read_at = 0;
  std::vector<Channel> channels;
};

// The stored form: a fixed number of bytes, little-endian, whatever the
// baseline holds (the store reads a value of a known size).
std::vector<unsigned char> EncodeBaseline(const CounterBaseline& baseline);
// False, leaving |baseline| alone, when |bytes| is not a baseline this
// program wrote: a wrong size, a count past the limit, a NaN time.
bool DecodeBaseline(const std::vector<unsigned char>& bytes, CounterBaseline& baseline);

// A baseline kept under the program's key, like the stored readings.
class TRegistryBaseline : public TRegistryVariable {
 public:
  // Loads the value; an empty baseline when it is missing or cannot be read.
  TRegistryBaseline(Registry& registry, std::string name);

  // Writes the value, creating the key when missing. Failures are absorbed.
  void Save() override;

  CounterBaseline Value;
  bool Loaded = false;
};
