#include "store/counter_baseline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

// The stored form, all numbers little-endian:
//
//   offset  size
//        0     4  format version (kFormatVersion)
//        4     4  channels held, at most kMaxBaselineChannels
//        8     8  read_at, the bits of the double
//       16  25 x kMaxBaselineChannels slots, the held ones first:
//                 8  channel id
//                 1  presence: bit i set when counter i is held
//                 8  counter 0 (0 when not held)
//                 8  counter 1 (0 when not held)
//
// Slots past the count and counters not held are all zero, so one baseline
// has exactly one stored form. 16 + 25 x 128 = 3216 bytes, inside the file
// store's 4096-byte limit on a value.

namespace {

constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kHeaderSize = 4 + 4 + 8;
constexpr std::size_t kCounters = std::tuple_size<decltype(CounterBaseline::Channel::counters)>();
constexpr std::size_t kSlotSize = 8 + 1 + 8 * kCounters;
constexpr std::size_t kStoredSize = kHeaderSize + kSlotSize * kMaxBaselineChannels;
constexpr unsigned char kDefinedPresenceBits = (1u << kCounters) - 1;

static_assert(kStoredSize <= 4096, "the file store refuses values above 4096 bytes");

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  void Put(std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      bytes_[at_++] = static_cast<unsigned char>(value & 0xFF);
      value >>= 8;
    }
  }

 private:
  std::vector<unsigned char>& bytes_;
  std::size_t at_ = 0;
};

class ByteReader {
 public:
  explicit ByteReader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  std::uint64_t Take(std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes_[at_ + i];
    at_ += size;
    return value;
  }
  // True when every byte from here to the end is zero.
  bool RestIsZero() const {
    for (std::size_t i = at_; i < bytes_.size(); ++i) {
      if (bytes_[i] != 0) return false;
    }
    return true;
  }

 private:
  const std::vector<unsigned char>& bytes_;
  std::size_t at_ = 0;
};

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

}  // namespace

std::vector<unsigned char> EncodeBaseline(const CounterBaseline& baseline) {
  std::vector<unsigned char> bytes(kStoredSize, 0);
  ByteWriter out(bytes);
  // The channel reader keeps no more than this; more would be a page that
  // is not a modem's, and its first channels are kept.
  const std::size_t count = std::min(baseline.channels.size(), kMaxBaselineChannels);
  out.Put(kFormatVersion, 4);
  out.Put(count, 4);
  out.Put(BitsOf(baseline.read_at), 8);
  for (std::size_t c = 0; c < count; ++c) {
    const CounterBaseline::Channel& channel = baseline.channels[c];
    unsigned char presence = 0;
    for (std::size_t i = 0; i < kCounters; ++i) {
      if (channel.counters[i]) presence |= static_cast<unsigned char>(1u << i);
    }
    out.Put(channel.channel_id, 8);
    out.Put(presence, 1);
    for (const std::optional<std::uint64_t>& counter : channel.counters) {
      out.Put(counter.value_or(0), 8);
    }
  }
  return bytes;
}

bool DecodeBaseline(const std::vector<unsigned char>& bytes, CounterBaseline& baseline) {
  if (bytes.size() != kStoredSize) return false;
  ByteReader in(bytes);
  if (in.Take(4) != kFormatVersion) return false;
  const std::uint64_t count = in.Take(4);
  if (count > kMaxBaselineChannels) return false;
  CounterBaseline decoded;
  decoded.read_at = DoubleOf(in.Take(8));
  if (!std::isfinite(decoded.read_at)) return false;
  decoded.channels.resize(count);
  for (CounterBaseline::Channel& channel : decoded.channels) {
    channel.channel_id = in.Take(8);
    const std::uint64_t presence = in.Take(1);
    if ((presence & ~std::uint64_t{kDefinedPresenceBits}) != 0) return false;
    for (std::size_t i = 0; i < kCounters; ++i) {
      const std::uint64_t value = in.Take(8);
      if ((presence >> i) & 1) {
        channel.counters[i] = value;
      } else if (value != 0) {
        return false;
      }
    }
  }
  if (!in.RestIsZero()) return false;
  baseline = std::move(decoded);
  return true;
}

TRegistryBaseline::TRegistryBaseline(Registry& registry, std::string name)
    : TRegistryVariable(registry, std::move(name)) {
  // Loading must never create the key, so test for it before the
  // full-access open.
  if (registry_.OpenForRead(RootKey, KeyPath) == nullptr) return;
  std::unique_ptr<RegistryKey> key = registry_.OpenForFullAccess(RootKey, KeyPath);
  if (key == nullptr) return;
  std::vector<unsigned char> bytes(kStoredSize);
  if (!key->QueryBinary(ValueName, bytes.data(), bytes.size())) return;
  Loaded = DecodeBaseline(bytes, Value);
}

void TRegistryBaseline::Save() {
  std::unique_ptr<RegistryKey> key = registry_.Create(RootKey, KeyPath);
  if (key == nullptr) return;
  const std::vector<unsigned char> bytes = EncodeBaseline(Value);
  // A failed write leaves the older baseline; the next run judges from that.
  key->SetBinary(ValueName, bytes.data(), bytes.size());
}
