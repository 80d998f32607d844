#include "store/remembered_family.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "store/registry_variables.h"

// The stored form, numbers little-endian:
//
//   offset  size
//        0     4  format version (kFormatVersion)
//        4     1  family name length
//        5    31  family name, zero-padded
//       36     2  modem address length
//       38   300  modem address, zero-padded
//
// 338 bytes: one value has exactly one stored form.

namespace {

constexpr char kValueName[] = "ModemFamily";
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kFamilyAt = 5;
constexpr std::size_t kHostLengthAt = kFamilyAt + kMaxRememberedFamilyName;
constexpr std::size_t kHostAt = kHostLengthAt + 2;
constexpr std::size_t kStoredSize = kHostAt + kMaxRememberedHost;

static_assert(kStoredSize <= 4096, "the file store refuses values above 4096 bytes");

// Family names are lower-case words joined by '-'.
bool IsFamilyNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// What a modem address can hold: a host name, an IPv4 or bracketed IPv6
// address, a port.
bool IsHostByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == ':' || c == '[' || c == ']';
}

template <typename IsAllowed>
bool ReadName(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t length,
              std::size_t room, IsAllowed is_allowed, std::string& name) {
  if (length == 0 || length > room) return false;
  for (std::size_t i = 0; i < room; ++i) {
    const unsigned char c = bytes[at + i];
    if (i < length ? !is_allowed(c) : c != 0) return false;
  }
  name.assign(bytes.begin() + at, bytes.begin() + at + length);
  return true;
}

template <typename IsAllowed>
bool IsKeepable(const std::string& name, std::size_t room, IsAllowed is_allowed) {
  if (name.empty() || name.size() > room) return false;
  for (char c : name) {
    if (!is_allowed(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::vector<unsigned char> EncodeRememberedFamily(const RememberedFamily& remembered) {
  if (!IsKeepable(remembered.family, kMaxRememberedFamilyName, IsFamilyNameByte) ||
      !IsKeepable(remembered.modem_host, kMaxRememberedHost, IsHostByte)) {
    return {};
  }
  std::vector<unsigned char> bytes(kStoredSize, 0);
  for (std::size_t i = 0; i < 4; ++i)
    bytes[i] = static_cast<unsigned char>(kFormatVersion >> 8 * i);
  bytes[4] = static_cast<unsigned char>(remembered.family.size());
  std::copy(remembered.family.begin(), remembered.family.end(), bytes.begin() + kFamilyAt);
  bytes[kHostLengthAt] = static_cast<unsigned char>(remembered.modem_host.size() & 0xFF);
  bytes[kHostLengthAt + 1] = static_cast<unsigned char>(remembered.modem_host.size() >> 8);
  std::copy(remembered.modem_host.begin(), remembered.modem_host.end(), bytes.begin() + kHostAt);
  return bytes;
}

bool DecodeRememberedFamily(const std::vector<unsigned char>& bytes, RememberedFamily& remembered) {
  if (bytes.size() != kStoredSize) return false;
  std::uint32_t version = 0;
  for (std::size_t i = 4; i-- > 0;) version = (version << 8) | bytes[i];
  if (version != kFormatVersion) return false;
  RememberedFamily decoded;
  const std::size_t host_length = bytes[kHostLengthAt] | std::size_t{bytes[kHostLengthAt + 1]} << 8;
  if (!ReadName(bytes, kFamilyAt, bytes[4], kMaxRememberedFamilyName, IsFamilyNameByte,
                decoded.family) ||
      !ReadName(bytes, kHostAt, host_length, kMaxRememberedHost, IsHostByte, decoded.modem_host)) {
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

  // Loads the value; false when it is missing or cannot be read.
  bool Load() {
    // Loading must never create the key, so test for it before the
    // full-access open.
    if (registry_.OpenForRead(RootKey, KeyPath) == nullptr) return false;
    std::unique_ptr<RegistryKey> key = registry_.OpenForFullAccess(RootKey, KeyPath);
    if (key == nullptr) return false;
    std::vector<unsigned char> bytes(kStoredSize);
    if (!key->QueryBinary(ValueName, bytes.data(), bytes.size())) return false;
    return DecodeRememberedFamily(bytes, Value);
  }

  void Save() override {
    const std::vector<unsigned char> bytes = EncodeRememberedFamily(Value);
    if (bytes.empty()) return;
    std::unique_ptr<RegistryKey> key = registry_.Create(RootKey, KeyPath);
    if (key == nullptr) return;
    key->SetBinary(ValueName, bytes.data(), bytes.size());
  }

  RememberedFamily Value;
};

}  // namespace

std::string RecallFamily(Registry& registry, const std::string& modem_host) {
  TRegistryFamily stored(registry);
  if (!stored.Load() || stored.Value.modem_host != modem_host) return std::string();
  return stored.Value.family;
}

void RememberFamily(Registry& registry, const std::string& family, const std::string& modem_host) {
  TRegistryFamily stored(registry);
  stored.Value = {family, modem_host};
  stored.Save();
}
