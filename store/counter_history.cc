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
//   1  1 when older samples were left out for room, else 0
//   v  channels in the last sample (at most kMaxSampleChannels)
//   v  channels in all (at most kMaxStoredChannels): the last sample's, then
//      those only the steps name, each:
//        v id, v frequency in Hz,
//        1 counters (bit i: counter i held; bit 4 + i: it read 0 after the
//          value held), then v each counter held, in the order of Counter;
//          none for a channel only the steps name
//   v  steps (at most kMaxStoredSteps), oldest first, each:
//        8 end (not before the step before),
//        v growths x 2 + 1 when the modem restarted, then each growth:
//          v the channel's place in the list x 3 + its place in
//            kJudgedCounters, v amount (not 0)
//
// where v is an unsigned LEB128 number of at most 10 bytes. Version 2 took
// 4096 bytes, named each growth's channel by id and frequency, with any
// counter, and kept no zeroed bits.

namespace {

constexpr std::uint32_t kFormatVersion = 3;
constexpr std::uint32_t kOldFormatVersion = 2;
constexpr std::size_t kMaxModemLength = 255;
constexpr std::size_t kMaxSampleChannels = 128;
constexpr std::size_t kMaxStoredChannels = 256;
constexpr std::size_t kMaxStoredSteps = 256;
constexpr unsigned kCounterCount = sizeof kAllCounters / sizeof kAllCounters[0];
constexpr unsigned kJudgedCount = sizeof kJudgedCounters / sizeof kJudgedCounters[0];

unsigned JudgedPlace(Counter counter) {
  unsigned place = 0;
  while (place + 1 < kJudgedCount && kJudgedCounters[place] != counter) ++place;
  return place;
}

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
  void Key(const CounterChannel& key) {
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
  bool Key(CounterChannel& key) { return Number(key.id) && Number(key.frequency_hz); }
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

// The channel's place in |channels|, added at the end when missing.
std::size_t PlaceOf(std::vector<CounterChannel>& channels, const CounterChannel& channel) {
  std::size_t place = 0;
  while (place < channels.size() && !(channels[place] == channel)) ++place;
  if (place == channels.size()) channels.push_back(channel);
  return place;
}

std::vector<unsigned char> Stream(const CounterHistory& history) {
  ByteWriter out;
  out.Fixed(kFormatVersion, 4);
  const std::size_t modem_length = std::min(history.modem.size(), kMaxModemLength);
  out.Number(modem_length);
  out.bytes.insert(out.bytes.end(), history.modem.begin(), history.modem.begin() + modem_length);
  out.Fixed(BitsOf(history.start), 8);
  out.Fixed(history.lost_oldest ? 1 : 0, 1);
  std::vector<CounterChannel> channels;
  for (const ChannelSample& sample : history.last_sample) channels.push_back(sample.channel);
  for (const HistoryStep& step : history.steps) {
    for (const CounterGrowth& growth : step.growth) PlaceOf(channels, growth.channel);
  }
  out.Number(history.last_sample.size());
  out.Number(channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) {
    out.Key(channels[i]);
    if (i >= history.last_sample.size()) continue;
    const ChannelSample& sample = history.last_sample[i];
    unsigned flags = (sample.zeroed & 0x0Fu) << 4;
    for (unsigned c = 0; c < kCounterCount; ++c) {
      if (CounterOf(sample.counters, kAllCounters[c])) flags |= 1u << c;
    }
    out.Fixed(flags, 1);
    for (Counter counter : kAllCounters) {
      if (CounterOf(sample.counters, counter)) out.Number(*CounterOf(sample.counters, counter));
    }
  }
  out.Number(history.steps.size());
  for (const HistoryStep& step : history.steps) {
    out.Fixed(BitsOf(step.end), 8);
    out.Number(step.growth.size() * 2 + (step.restarted ? 1 : 0));
    for (const CounterGrowth& growth : step.growth) {
      out.Number(PlaceOf(channels, growth.channel) * kJudgedCount + JudgedPlace(growth.counter));
      out.Number(growth.amount);
    }
  }
  return std::move(out.bytes);
}

// The history of the earlier stored form, after its version.
bool DecodeOldHistory(ByteReader& in, CounterHistory& decoded) {
  std::uint64_t number;
  if (!in.Number(number) || number > kMaxModemLength) return false;
  for (std::uint64_t i = 0; i < number; ++i) {
    std::uint64_t byte;
    if (!in.Fixed(1, byte)) return false;
    decoded.modem.push_back(static_cast<char>(byte));
  }
  if (!in.Time(decoded.start)) return false;
  if (!in.Number(number) || number > kMaxSampleChannels) return false;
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
    if (number > kMaxSampleChannels * kCounterCount) return false;
    previous_end = step.end;
    step.restarted = restarted == 1;
    for (std::uint64_t i = 0; i < number; ++i) {
      CounterGrowth growth;
      std::uint64_t counter;
      if (!in.Key(growth.channel) || !in.Fixed(1, counter) || counter >= kCounterCount ||
          !in.Number(growth.amount) || growth.amount == 0) {
        return false;
      }
      growth.counter = kAllCounters[counter];
      if (IsJudged(growth.counter)) step.growth.push_back(growth);
    }
  }
  return in.RestIsZero();
}

bool DecodeCurrentHistory(ByteReader& in, CounterHistory& decoded) {
  std::uint64_t number;
  if (!in.Number(number) || number > kMaxModemLength) return false;
  for (std::uint64_t i = 0; i < number; ++i) {
    std::uint64_t byte;
    if (!in.Fixed(1, byte)) return false;
    decoded.modem.push_back(static_cast<char>(byte));
  }
  std::uint64_t lost_oldest;
  if (!in.Time(decoded.start) || !in.Fixed(1, lost_oldest) || lost_oldest > 1) return false;
  decoded.lost_oldest = lost_oldest == 1;
  std::uint64_t in_sample;
  std::uint64_t channel_count;
  if (!in.Number(in_sample) || in_sample > kMaxSampleChannels || !in.Number(channel_count) ||
      channel_count > kMaxStoredChannels || channel_count < in_sample) {
    return false;
  }
  std::vector<CounterChannel> channels(channel_count);
  decoded.last_sample.resize(in_sample);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (!in.Key(channels[i])) return false;
    if (i >= in_sample) continue;
    ChannelSample& sample = decoded.last_sample[i];
    sample.channel = channels[i];
    std::uint64_t flags;
    if (!in.Fixed(1, flags)) return false;
    const unsigned held = flags & 0x0Fu;
    sample.zeroed = static_cast<unsigned char>(flags >> 4);
    // A counter read as 0 is one held.
    if ((sample.zeroed & ~held) != 0) return false;
    for (unsigned c = 0; c < kCounterCount; ++c) {
      if (((held >> c) & 1) == 0) continue;
      if (!in.Number(number)) return false;
      CounterOf(sample.counters, kAllCounters[c]) = number;
    }
  }
  if (!in.Number(number) || number > kMaxStoredSteps) return false;
  decoded.steps.resize(number);
  DateTime previous_end = decoded.start;
  for (HistoryStep& step : decoded.steps) {
    if (!in.Time(step.end) || step.end < previous_end || !in.Number(number)) return false;
    previous_end = step.end;
    step.restarted = (number & 1) == 1;
    // No step holds more growths than the channels have judged counters.
    if (number / 2 > channel_count * kJudgedCount) return false;
    step.growth.resize(number / 2);
    for (CounterGrowth& growth : step.growth) {
      std::uint64_t place;
      if (!in.Number(place) || place / kJudgedCount >= channel_count || !in.Number(growth.amount) ||
          growth.amount == 0) {
        return false;
      }
      growth.channel = channels[place / kJudgedCount];
      growth.counter = kJudgedCounters[place % kJudgedCount];
    }
  }
  return in.RestIsZero();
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

bool IsJudged(Counter counter) { return counter != Counter::kPreRsErrors; }

const std::optional<std::uint64_t>& CounterOf(const ChannelCounters& counters, Counter counter) {
  return CounterOf(const_cast<ChannelCounters&>(counters), counter);
}

std::vector<unsigned char> EncodeHistory(const CounterHistory& history) {
  CounterHistory kept = history;
  if (kept.last_sample.size() > kMaxSampleChannels) kept.last_sample.resize(kMaxSampleChannels);
  // Growth is kept of judged counters only, and of no more channels than
  // the stored form lists.
  std::vector<CounterChannel> channels;
  for (const ChannelSample& sample : kept.last_sample) channels.push_back(sample.channel);
  for (HistoryStep& step : kept.steps) {
    std::vector<CounterGrowth> growth;
    for (const CounterGrowth& grown : step.growth) {
      if (!IsJudged(grown.counter) || grown.amount == 0) continue;
      if (PlaceOf(channels, grown.channel) < kMaxStoredChannels) growth.push_back(grown);
    }
    step.growth = std::move(growth);
  }
  while (kept.steps.size() > kMaxStoredSteps) {
    kept.start = kept.steps.front().end;
    kept.steps.erase(kept.steps.begin());
    kept.lost_oldest = true;
  }
  std::vector<unsigned char> bytes = Stream(kept);
  while (bytes.size() > kCounterHistorySize) {
    // The oldest growth matters least; a page too large even without steps
    // loses its last channels.
    if (!kept.steps.empty()) {
      kept.start = kept.steps.front().end;
      kept.steps.erase(kept.steps.begin());
      kept.lost_oldest = true;
    } else {
      kept.last_sample.pop_back();
    }
    bytes = Stream(kept);
  }
  bytes.resize(kCounterHistorySize, 0);
  return bytes;
}

bool DecodeHistory(const std::vector<unsigned char>& bytes, CounterHistory& history) {
  ByteReader in(bytes);
  CounterHistory decoded;
  std::uint64_t version;
  if (!in.Fixed(4, version)) return false;
  const bool decoded_well = (bytes.size() == kCounterHistorySize && version == kFormatVersion &&
                             DecodeCurrentHistory(in, decoded)) ||
                            (bytes.size() == kOldCounterHistorySize &&
                             version == kOldFormatVersion && DecodeOldHistory(in, decoded));
  if (!decoded_well) return false;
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
  for (std::size_t size : {kCounterHistorySize, kOldCounterHistorySize}) {
    std::vector<unsigned char> bytes(size);
    if (key->QueryBinary(ValueName, bytes.data(), bytes.size())) {
      Loaded = DecodeHistory(bytes, Value);
      return;
    }
  }
}

void TRegistryHistory::Save() {
  const std::vector<unsigned char> bytes = EncodeHistory(Value);
  Saved = SetStored(bytes.data(), bytes.size());
}
