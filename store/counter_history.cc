#include "store/counter_history.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

// The stored form, all numbers little-endian, then zeros up to
// kCounterHistorySize bytes:
//
//   4  format version (kFormatVersion)
//   v  length of the modem's address, then its bytes (at most 255)
//   8  start, the bits of the double
//   v  channels in the last sample (at most kMaxStoredChannels), each:
//        v id, v frequency in Hz, 1 presence (bit i: counter i held),
//        v each counter held, in the order of Counter
//   v  steps (at most kMaxStoredSteps), oldest first, each:
//        8 end (not before the step before), 1 restarted (0 or 1),
//        v growths, each:
//          v id, v frequency, 1 counter (a Counter), v amount (not 0)
//
// where v is an unsigned LEB128 number of at most 10 bytes.

namespace {

constexpr std::uint32_t kFormatVersion = 2;
constexpr std::size_t kMaxModemLength = 255;
constexpr std::size_t kMaxStoredChannels = 128;
constexpr std::size_t kMaxStoredSteps = 256;
constexpr unsigned kCounterCount = sizeof kAllCounters / sizeof kAllCounters[0];

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double DoubleOf(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

class ByteWriter {
 public:
  void Fixed(std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i, value >>= 8) {
      bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    }
  }
  void Number(std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) bytes.push_back(static_cast<unsigned char>(value | 0x80));
    bytes.push_back(static_cast<unsigned char>(value));
  }
  void Key(const ChannelKey& key) {
    Number(key.id);
    Number(key.frequency_hz);
  }
  std::vector<unsigned char> bytes;
};

// Every read fails, and keeps failing, once past the end or on a bad number.
class ByteReader {
 public:
  explicit ByteReader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  bool Fixed(std::size_t size, std::uint64_t& value) {
    if (!ok_ || bytes_.size() - at_ < size) return ok_ = false;
    value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes_[at_ + i];
    at_ += size;
    return true;
  }
  bool Number(std::uint64_t& value) {
    value = 0;
    for (unsigned shift = 0; ok_ && shift < 64; shift += 7) {
      std::uint64_t byte;
      if (!Fixed(1, byte)) break;
      // The tenth byte may only hold the top bit of 64.
      if (shift == 63 && byte > 1) break;
      value |= (byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return ok_ = false;
  }
  bool Time(DateTime& time) {
    std::uint64_t bits;
    if (!Fixed(8, bits)) return false;
    time = DoubleOf(bits);
    return ok_ = std::isfinite(time);
  }
  bool Key(ChannelKey& key) { return Number(key.id) && Number(key.frequency_hz); }
  bool RestIsZero() const {
    for (std::size_t i = at_; i < bytes_.size(); ++i) {
      if (bytes_[i] != 0) return false;
    }
    return ok_;
  }

 private:
  const std::vector<unsigned char>& bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::vector<unsigned char> Stream(const CounterHistory& history) {
  ByteWriter out;
  out.Fixed(kFormatVersion, 4);
  const std::size_t modem_length = std::min(history.modem.size(), kMaxModemLength);
  out.Number(modem_length);
  out.bytes.insert(out.bytes.end(), history.modem.begin(), history.modem.begin() + modem_length);
  out.Fixed(BitsOf(history.start), 8);
  out.Number(history.last_sample.size());
  for (const ChannelSample& sample : history.last_sample) {
    out.Key(sample.channel);
    unsigned presence = 0;
    for (unsigned i = 0; i < kCounterCount; ++i) {
      if (CounterOf(sample.counters, kAllCounters[i])) presence |= 1u << i;
    }
    out.Fixed(presence, 1);
    for (Counter counter : kAllCounters) {
      if (CounterOf(sample.counters, counter)) out.Number(*CounterOf(sample.counters, counter));
    }
  }
  out.Number(history.steps.size());
  for (const HistoryStep& step : history.steps) {
    out.Fixed(BitsOf(step.end), 8);
    out.Fixed(step.restarted ? 1 : 0, 1);
    out.Number(step.growth.size());
    for (const CounterGrowth& growth : step.growth) {
      out.Key(growth.channel);
      out.Fixed(static_cast<unsigned>(growth.counter), 1);
      out.Number(growth.amount);
    }
  }
  return std::move(out.bytes);
}

}  // namespace

std::optional<std::uint64_t>& CounterOf(ChannelCounters& counters, Counter counter) {
  switch (counter) {
    case Counter::kT3Timeouts:
      return counters.t3_timeouts;
    case Counter::kT4Timeouts:
      return counters.t4_timeouts;
    case Counter::kPostRsErrors:
      return counters.post_rs_errors;
    case Counter::kPreRsErrors:
      break;
  }
  return counters.pre_rs_errors;
}

const std::optional<std::uint64_t>& CounterOf(const ChannelCounters& counters, Counter counter) {
  return CounterOf(const_cast<ChannelCounters&>(counters), counter);
}

std::vector<unsigned char> EncodeHistory(const CounterHistory& history) {
  CounterHistory kept = history;
  if (kept.last_sample.size() > kMaxStoredChannels) kept.last_sample.resize(kMaxStoredChannels);
  std::vector<unsigned char> bytes = Stream(kept);
  while (bytes.size() > kCounterHistorySize) {
    // The oldest growth matters least; a page too large even without steps
    // loses its last channels.
    if (!kept.steps.empty()) {
      kept.start = kept.steps.front().end;
      kept.steps.erase(kept.steps.begin());
    } else {
      kept.last_sample.pop_back();
    }
    bytes = Stream(kept);
  }
  bytes.resize(kCounterHistorySize, 0);
  return bytes;
}

bool DecodeHistory(const std::vector<unsigned char>& bytes, CounterHistory& history) {
  if (bytes.size() != kCounterHistorySize) return false;
  ByteReader in(bytes);
  CounterHistory decoded;
  std::uint64_t number;
  if (!in.Fixed(4, number) || number != kFormatVersion) return false;
  if (!in.Number(number) || number > kMaxModemLength) return false;
  for (std::uint64_t i = 0; i < number; ++i) {
    std::uint64_t byte;
    if (!in.Fixed(1, byte)) return false;
    decoded.modem.push_back(static_cast<char>(byte));
  }
  if (!in.Time(decoded.start)) return false;
  if (!in.Number(number) || number > kMaxStoredChannels) return false;
  decoded.last_sample.resize(number);
  for (ChannelSample& sample : decoded.last_sample) {
    std::uint64_t presence;
    if (!in.Key(sample.channel) || !in.Fixed(1, presence) || presence >> kCounterCount != 0) {
      return false;
    }
    for (unsigned i = 0; i < kCounterCount; ++i) {
      if (((presence >> i) & 1) == 0) continue;
      if (!in.Number(number)) return false;
      CounterOf(sample.counters, kAllCounters[i]) = number;
    }
  }
  if (!in.Number(number) || number > kMaxStoredSteps) return false;
  decoded.steps.resize(number);
  DateTime previous_end = decoded.start;
  for (HistoryStep& step : decoded.steps) {
    std::uint64_t restarted;
    if (!in.Time(step.end) || step.end < previous_end) return false;
    if (!in.Fixed(1, restarted) || restarted > 1 || !in.Number(number)) return false;
    // No step holds more growths than a sample has counters.
    if (number > kMaxStoredChannels * kCounterCount) return false;
    previous_end = step.end;
    step.restarted = restarted == 1;
    step.growth.resize(number);
    for (CounterGrowth& growth : step.growth) {
      std::uint64_t counter;
      if (!in.Key(growth.channel) || !in.Fixed(1, counter) || counter >= kCounterCount ||
          !in.Number(growth.amount) || growth.amount == 0) {
        return false;
      }
      growth.counter = kAllCounters[counter];
    }
  }
  if (!in.RestIsZero()) return false;
  history = std::move(decoded);
  return true;
}

TRegistryHistory::TRegistryHistory(Registry& registry, std::string name)
    : TRegistryVariable(registry, std::move(name)) {
  Load();
}

TRegistryHistory::TRegistryHistory(ModemKey& key, std::string name)
    : TRegistryVariable(key, std::move(name)) {
  Load();
}

void TRegistryHistory::Load() {
  std::unique_ptr<RegistryKey> key = OpenExistingKey();
  if (key == nullptr) return;
  std::vector<unsigned char> bytes(kCounterHistorySize);
  if (!key->QueryBinary(ValueName, bytes.data(), bytes.size())) return;
  Loaded = DecodeHistory(bytes, Value);
}

void TRegistryHistory::Save() {
  const std::vector<unsigned char> bytes = EncodeHistory(Value);
  Saved = SetStored(bytes.data(), bytes.size());
}
