// One page's error counters over the last hour, for one modem: the counters
// of the last sample and the growth of each step between samples since, of
// the counters whose growth is judged.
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

// The counters whose growth is judged, and so kept step by step. Corrected
// codewords grow on a healthy line; the last sample keeps them only as a sign
// of a restart.
constexpr Counter kJudgedCounters[] = {Counter::kT3Timeouts, Counter::kT4Timeouts,
                                       Counter::kPostRsErrors};
bool IsJudged(Counter counter);

std::optional<std::uint64_t>& CounterOf(ChannelCounters& counters, Counter counter);
const std::optional<std::uint64_t>& CounterOf(const ChannelCounters& counters, Counter counter);

// A channel is known by its id and frequency together; a value the page
// does not give is 0.
struct CounterChannel {
  std::uint64_t id = 0;
  std::uint64_t frequency_hz = 0;
  bool operator==(const CounterChannel& other) const {
    return id == other.id && frequency_hz == other.frequency_hz;
  }
};

struct ChannelSample {
  CounterChannel channel;
  ChannelCounters counters;
  // Bit i: counter kAllCounters[i] read 0 after a higher value, which
  // |counters| keeps: a single drop to 0 and back is no growth.
  unsigned char zeroed = 0;
};

// How much one counter of one channel grew; never 0.
struct CounterGrowth {
  CounterChannel channel;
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
  // Older samples were left out for room: the history may reach back less
  // far than it ran.
  bool lost_oldest = false;
  // The last sample; empty when there is none.
  std::vector<ChannelSample> last_sample;
  // Oldest first; the last one ends at the last sample.
  std::vector<HistoryStep> steps;
};

// The stored form takes exactly this many bytes, the file store's largest:
// enough for an hour of a sample a minute of 32 channels whose counters all
// grow by millions each step. Earlier versions took kOldCounterHistorySize.
constexpr std::size_t kCounterHistorySize = 16384;
constexpr std::size_t kOldCounterHistorySize = 4096;

// The stored form; when the history would not fit, its oldest steps and
// then its last channels are left out.
std::vector<unsigned char> EncodeHistory(const CounterHistory& history);
// False, leaving |history| alone, when |bytes| are not a history this
// program or an earlier version wrote. An earlier one's growth of counters
// not judged is left out.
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
