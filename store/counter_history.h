// One page's error counters over the last hour, for one modem: the counters
// of the last sample and the growth of each step between samples since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/registry_variables.h"
#include "store/utils.h"

// The error counters a channel row may give. Upstream pages give timeouts,
// downstream pages Reed-Solomon errors.
struct ChannelCounters {
  std::optional<std::uint64_t> t3_timeouts;
  std::optional<std::uint64_t> t4_timeouts;
  std::optional<std::uint64_t> post_rs_errors;  // uncorrectable codewords
  std::optional<std::uint64_t> pre_rs_errors;   // corrected codewords
};

enum class Counter : unsigned char { kT3Timeouts, kT4Timeouts, kPostRsErrors, kPreRsErrors };
constexpr Counter kAllCounters[] = {Counter::kT3Timeouts, Counter::kT4Timeouts,
                                    Counter::kPostRsErrors, Counter::kPreRsErrors};

std::optional<std::uint64_t>& CounterOf(ChannelCounters& counters, Counter counter);
const std::optional<std::uint64_t>& CounterOf(const ChannelCounters& counters, Counter counter);

// A channel is known by its id and frequency together; a value the page
// does not give is 0.
struct ChannelKey {
  std::uint64_t id = 0;
  std::uint64_t frequency_hz = 0;
  bool operator==(const ChannelKey& other) const {
    return id == other.id && frequency_hz == other.frequency_hz;
  }
};

struct ChannelSample {
  ChannelKey channel;
  ChannelCounters counters;
};

// How much one counter of one channel grew; never 0.
struct CounterGrowth {
  ChannelKey channel;
  Counter counter = Counter::kT3Timeouts;
  std::uint64_t amount = 0;
};

// From the sample before to the sample at |end|.
struct HistoryStep {
  DateTime end = 0;
  bool restarted = false;  // the modem started afresh: no growth told
  std::vector<CounterGrowth> growth;
};

struct CounterHistory {
  // The modem the samples came from, host and port as the probe uses them.
  std::string modem;
  // When the oldest sample kept was taken: where the first step starts.
  DateTime start = 0;
  // The last sample; empty when there is none.
  std::vector<ChannelSample> last_sample;
  // Oldest first; the last one ends at the last sample.
  std::vector<HistoryStep> steps;
};

// The stored form takes exactly this many bytes, the file store's largest.
constexpr std::size_t kCounterHistorySize = 4096;

// The stored form; when the history would not fit, its oldest steps and
// then its last channels are left out.
std::vector<unsigned char> EncodeHistory(const CounterHistory& history);
// False, leaving |history| alone, when |bytes| are not a history this
// program wrote.
bool DecodeHistory(const std::vector<unsigned char>& bytes, CounterHistory& history);

// A history kept under the program's key, like the stored readings.
class TRegistryHistory : public TRegistryVariable {
 public:
  // Loads the value; an empty history when it is missing or malformed.
  TRegistryHistory(Registry& registry, std::string name);
  // The same, one modem's (see ModemKey).
  TRegistryHistory(ModemKey& key, std::string name);

  // Writes the value, creating the key when missing.
  void Save() override;

  CounterHistory Value;
  bool Loaded = false;
  // Whether the last Save() wrote the value.
  bool Saved = false;

 private:
  void Load();
};
