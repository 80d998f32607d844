#include "store/remembered_family.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "modem/modem_address.h"
#include "store/registry_variables.h"
#include "store/stored_names.h"

// The stored form, numbers little-endian:
//
//   offset  size
//        0     4  format version (kFormatVersion)
//        4     1  family name length
//        5    31  family name, zero-padded
//       36     2  modem address length
//       38   300  modem address, zero-padded
//      338     2  origin length (0: plain HTTP at the modem address)
//      340   300  origin, zero-padded
//      640     1  login hint length (0: none)
//      641    31  login hint, zero-padded
//
// 672 bytes: one value has exactly one stored form. Version 1 was the first
// 338 bytes alone, and still reads.

namespace {

constexpr char kValueName[] = "ModemFamily";
constexpr std::uint32_t kFormatVersion = 2;
constexpr std::uint32_t kFirstFormatVersion = 1;
constexpr std::size_t kFamilyAt = 5;
constexpr std::size_t kHostLengthAt = kFamilyAt + kMaxRememberedFamilyName;
constexpr std::size_t kHostAt = kHostLengthAt + 2;
constexpr std::size_t kFirstStoredSize = kHostAt + kMaxRememberedHost;
constexpr std::size_t kOriginLengthAt = kFirstStoredSize;
constexpr std::size_t kOriginAt = kOriginLengthAt + 2;
constexpr std::size_t kHintLengthAt = kOriginAt + kMaxRememberedHost;
constexpr std::size_t kHintAt = kHintLengthAt + 1;
constexpr std::size_t kMaxHint = 31;
constexpr std::size_t kStoredSize = kHintAt + kMaxHint;

static_assert(kStoredSize <= 4096, "the file store refuses values above 4096 bytes");

// Family names are lower-case words joined by '-'.
bool IsFamilyNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A login hint is lower-case words.
bool IsHintByte(unsigned char c) { return IsFamilyNameByte(c) || c == ' '; }

// An optional name: length 0 with an all-zero room, or a name.
template <typename IsAllowed>
bool ReadOptionalName(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t length,
                      std::size_t room, IsAllowed is_allowed, std::string& name) {
  if (length == 0) {
    return std::all_of(bytes.begin() + at, bytes.begin() + at + room,
                       [](unsigned char c) { return c == 0; });
  }
  return ReadName(bytes, at, length, room, is_allowed, name);
}

}  // namespace

std::vector<unsigned char> EncodeRememberedFamily(const RememberedFamily& remembered) {
  if (!IsKeepable(remembered.family, kMaxRememberedFamilyName, IsFamilyNameByte) ||
      !IsKeepable(remembered.modem_host, kMaxRememberedHost, IsHostByte) ||
      (!remembered.origin.empty() &&
       !IsKeepable(remembered.origin, kMaxRememberedHost, IsOriginByte)) ||
      (!remembered.login_hint.empty() &&
       !IsKeepable(remembered.login_hint, kMaxHint, IsHintByte))) {
    return {};
  }
  std::vector<unsigned char> bytes(kStoredSize, 0);
  for (std::size_t i = 0; i < 4; ++i)
    bytes[i] = static_cast<unsigned char>(kFormatVersion >> 8 * i);
  bytes[4] = static_cast<unsigned char>(remembered.family.size());
  std::copy(remembered.family.begin(), remembered.family.end(), bytes.begin() + kFamilyAt);
  PutLength(bytes, kHostLengthAt, remembered.modem_host.size());
  std::copy(remembered.modem_host.begin(), remembered.modem_host.end(), bytes.begin() + kHostAt);
  PutLength(bytes, kOriginLengthAt, remembered.origin.size());
  std::copy(remembered.origin.begin(), remembered.origin.end(), bytes.begin() + kOriginAt);
  bytes[kHintLengthAt] = static_cast<unsigned char>(remembered.login_hint.size());
  std::copy(remembered.login_hint.begin(), remembered.login_hint.end(), bytes.begin() + kHintAt);
  return bytes;
}

bool DecodeRememberedFamily(const std::vector<unsigned char>& bytes, RememberedFamily& remembered) {
  if (bytes.size() < 4) return false;
  std::uint32_t version = 0;
  for (std::size_t i = 4; i-- > 0;) version = (version << 8) | bytes[i];
  const bool first_form = version == kFirstFormatVersion && bytes.size() == kFirstStoredSize;
  if (!first_form && (version != kFormatVersion || bytes.size() != kStoredSize)) return false;
  RememberedFamily decoded;
  if (!ReadName(bytes, kFamilyAt, bytes[4], kMaxRememberedFamilyName, IsFamilyNameByte,
                decoded.family) ||
      !ReadName(bytes, kHostAt, LengthAt(bytes, kHostLengthAt), kMaxRememberedHost, IsHostByte,
                decoded.modem_host)) {
    return false;
  }
  if (!first_form && (!ReadOptionalName(bytes, kOriginAt, LengthAt(bytes, kOriginLengthAt),
                                        kMaxRememberedHost, IsOriginByte, decoded.origin) ||
                      !ReadOptionalName(bytes, kHintAt, bytes[kHintLengthAt], kMaxHint, IsHintByte,
                                        decoded.login_hint))) {
    return false;
  }
  remembered = std::move(decoded);
  return true;
}

namespace {

// The value under the program's key, like the stored readings.
class TRegistryFamily : public TRegistryVariable {
 public:
  explicit TRegistryFamily(Registry& registry) : TRegistryVariable(registry, kValueName) {}
  explicit TRegistryFamily(ModemKey& key) : TRegistryVariable(key, kValueName) {}

  // Loads the value; false when it is missing or cannot be read.
  bool Load() {
    std::unique_ptr<RegistryKey> key = OpenExistingKey();
    if (key == nullptr) return false;
    // Either stored form: the older one is the shorter.
    std::vector<unsigned char> bytes(kStoredSize);
    if (key->QueryBinary(ValueName, bytes.data(), bytes.size())) {
      return DecodeRememberedFamily(bytes, Value);
    }
    bytes.resize(kFirstStoredSize);
    if (!key->QueryBinary(ValueName, bytes.data(), bytes.size())) return false;
    return DecodeRememberedFamily(bytes, Value);
  }

  void Save() override {
    const std::vector<unsigned char> bytes = EncodeRememberedFamily(Value);
    if (!bytes.empty()) SetStored(bytes.data(), bytes.size());
  }

  RememberedFamily Value;
};

}  // namespace

RememberedFamily RecallRemembered(ModemKey& key) {
  TRegistryFamily stored(key);
  if (!stored.Load() || stored.Value.modem_host != key.modem()) return {};
  // Written by an older program, perhaps: an origin not the modem's own is
  // never used.
  if (!IsModemOrigin(stored.Value.origin, key.modem())) stored.Value.origin.clear();
  return stored.Value;
}

void RememberFamily(ModemKey& key, const std::string& family, const std::string& origin,
                    const std::string& login_hint) {
  TRegistryFamily stored(key);
  // Only the modem's own origin is kept: never one a redirect chose.
  stored.Value = {family, key.modem(), IsModemOrigin(origin, key.modem()) ? origin : std::string(),
                  login_hint};
  stored.Save();
}

RememberedFamily RecallRemembered(Registry& registry, const std::string& modem_host) {
  ModemKey key(registry, modem_host);
  return RecallRemembered(key);
}

std::string RecallFamily(Registry& registry, const std::string& modem_host) {
  return RecallRemembered(registry, modem_host).family;
}

void RememberFamily(Registry& registry, const std::string& family, const std::string& modem_host,
                    const std::string& origin, const std::string& login_hint) {
  ModemKey key(registry, modem_host);
  RememberFamily(key, family, origin, login_hint);
}

std::string RememberedFamilyModem(Registry& registry) {
  TRegistryFamily stored(registry);
  return stored.Load() ? stored.Value.modem_host : std::string();
}
