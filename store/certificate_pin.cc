/*
 * Stores one pinned certificate fingerprint per modem as a fixed 370-byte binary value, kept with
 * the modem's address. EncodeCertificatePin validates a pin and lays out the bytes, and
 * DecodeCertificatePin checks the size, version and both fields before it replaces anything. The
 * private TRegistryCertificate joins these codecs to the store: Load decodes what OpenExistingKey
 * finds, and Save records whether the write succeeded. Recall and Pin build one such variable per
 * call, and NormalFingerprint turns typed text into the stored 64-digit form.
 */
#include "store/certificate_pin.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "store/registry_variables.h"
#include "store/stored_names.h"

// The stored form, numbers little-endian:
//
//   offset  size
//        0     4  format version (kFormatVersion)
//        4     2  modem address length
//        6   300  modem address, zero-padded
//      306    64  fingerprint, lower-case hex
//
// 370 bytes: one value has exactly one stored form.

namespace {

constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kMaxHost = 300;
constexpr std::size_t kHostLengthAt = 4;
constexpr std::size_t kHostAt = 6;
constexpr std::size_t kFingerprintAt = kHostAt + kMaxHost;
constexpr std::size_t kStoredSize = kFingerprintAt + kFingerprintDigits;

// Upper-case digits are refused here, so NormalFingerprint lowers them before testing.
bool IsLowerHexByte(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

class TRegistryCertificate : public TRegistryVariable {
 public:
  explicit TRegistryCertificate(Registry& registry)
      : TRegistryVariable(registry, kCertificateValueName) {}
  explicit TRegistryCertificate(ModemKey& key) : TRegistryVariable(key, kCertificateValueName) {}

  bool Load() {
    std::unique_ptr<RegistryKey> key = OpenExistingKey();
    if (key == nullptr) return false;
    std::vector<unsigned char> bytes(kStoredSize);
    // Any failed query or decode leaves Value empty and reports false.
    if (!key->QueryBinary(ValueName, bytes.data(), bytes.size())) return false;
    return DecodeCertificatePin(bytes, Value);
  }

  void Save() override {
    const std::vector<unsigned char> bytes = EncodeCertificatePin(Value);
    // An empty encoding means the pin could not be kept: nothing is written and Saved stays false.
    Saved = !bytes.empty() && SetStored(bytes.data(), bytes.size());
  }

  CertificatePin Value;
  bool Saved = false;
};

}  // namespace

std::vector<unsigned char> EncodeCertificatePin(const CertificatePin& pin) {
  // IsKeepable bounds the fingerprint, but the size test demands exactly 64 digits.
  if (!IsKeepable(pin.modem_host, kMaxHost, IsHostByte) ||
      pin.fingerprint.size() != kFingerprintDigits ||
      !IsKeepable(pin.fingerprint, kFingerprintDigits, IsLowerHexByte)) {
    return {};
  }
  // Zero fill pads the host field, so one pin has exactly one stored form.
  std::vector<unsigned char> bytes(kStoredSize, 0);
  // Byte i takes bits 8i to 8i+7, so version 1 is stored as 01 00 00 00.
  for (std::size_t i = 0; i < 4; ++i)
    bytes[i] = static_cast<unsigned char>(kFormatVersion >> 8 * i);
  PutLength(bytes, kHostLengthAt, pin.modem_host.size());
  std::copy(pin.modem_host.begin(), pin.modem_host.end(), bytes.begin() + kHostAt);
  std::copy(pin.fingerprint.begin(), pin.fingerprint.end(), bytes.begin() + kFingerprintAt);
  return bytes;
}

bool DecodeCertificatePin(const std::vector<unsigned char>& bytes, CertificatePin& pin) {
  if (bytes.size() != kStoredSize) return false;
  std::uint32_t version = 0;
  // Walks bytes 3 down to 0 to rebuild the little-endian version.
  for (std::size_t i = 4; i-- > 0;) version = (version << 8) | bytes[i];
  if (version != kFormatVersion) return false;
  // Fields go into a scratch pin, so a failure leaves |pin| untouched.
  CertificatePin decoded;
  if (!ReadName(bytes, kHostAt, LengthAt(bytes, kHostLengthAt), kMaxHost, IsHostByte,
                decoded.modem_host) ||
      !ReadName(bytes, kFingerprintAt, kFingerprintDigits, kFingerprintDigits, IsLowerHexByte,
                decoded.fingerprint)) {
    return false;
  }
  pin = std::move(decoded);
  return true;
}

std::string RecallCertificate(ModemKey& key) {
  TRegistryCertificate stored(key);
  // A pin stored for a different address counts as none.
  if (!stored.Load() || stored.Value.modem_host != key.modem()) return std::string();
  return stored.Value.fingerprint;
}

bool PinCertificate(ModemKey& key, const std::string& fingerprint) {
  TRegistryCertificate stored(key);
  // Overwrites the modem's single value, replacing any earlier pin.
  stored.Value = {key.modem(), fingerprint};
  stored.Save();
  return stored.Saved;
}

std::string RecallCertificate(Registry& registry, const std::string& modem_host) {
  ModemKey key(registry, modem_host);
  return RecallCertificate(key);
}

bool PinCertificate(Registry& registry, const std::string& modem_host,
                    const std::string& fingerprint) {
  ModemKey key(registry, modem_host);
  return PinCertificate(key, fingerprint);
}

std::string PinnedModem(Registry& registry) {
  // Built on the registry, so it reads the value under the program's key, not a modem's.
  TRegistryCertificate stored(registry);
  return stored.Load() ? stored.Value.modem_host : std::string();
}

std::string NormalFingerprint(const std::string& text) {
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A ':' only between two pairs of digits, as certificate viewers write it.
    if (c == ':' && i % 3 == 2 && i + 1 < text.size()) continue;
    const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!IsLowerHexByte(static_cast<unsigned char>(lower))) return std::string();
    digits += lower;
  }
  // Either no colons at all or one between every pair.
  const bool colons = text.find(':') != std::string::npos;
  if (digits.size() != kFingerprintDigits) return std::string();
  // With colons, the text must be 32 pairs and 31 colons: 64 * 3 / 2 - 1 = 95 characters.
  if (colons && text.size() != kFingerprintDigits * 3 / 2 - 1) return std::string();
  return digits;
}
