/*
 * Keeps one modem's LoginState as a fixed 24-byte binary value under its ModemKey, and judges
 * whether a remembered lockout still holds. EncodeLoginState and DecodeLoginState map the struct
 * to the layout below and back. The private TRegistryLoginState carries those bytes to and from
 * the store, and RecallLoginState and KeepLoginState wrap it for callers.
 */
#include "store/login_state.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "store/bridge.h"
#include "store/registry_variables.h"

// The stored form, numbers little-endian:
//
//   offset  size
//        0     4  format version (kFormatVersion)
//        4     1  kind (LoginState::Kind)
//        5     3  zero
//        8     8  when it was seen, the bits of the DateTime
//       16     8  lockout length in seconds, the bits of the double
//
// 24 bytes.

namespace {

constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kStoredSize = 24;

void PutBits(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t bits) {
  for (std::size_t i = 0; i < 8; ++i, bits >>= 8) bytes[at + i] = static_cast<unsigned char>(bits);
}

std::uint64_t BitsAt(const std::vector<unsigned char>& bytes, std::size_t at) {
  std::uint64_t bits = 0;
  // Walks from the highest byte down, so the byte at |at| ends least significant: bytes 01 00 00
  // 00 00 00 00 00 give 1.
  for (std::size_t i = 8; i-- > 0;) bits = (bits << 8) | bytes[at + i];
  return bits;
}

double DoubleAt(const std::vector<unsigned char>& bytes, std::size_t at) {
  const std::uint64_t bits = BitsAt(bytes, at);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

class TRegistryLoginState : public TRegistryVariable {
 public:
  explicit TRegistryLoginState(ModemKey& key) : TRegistryVariable(key, kLoginStateValueName) {}

  bool Load() {
    std::unique_ptr<RegistryKey> key = OpenExistingKey();
    if (key == nullptr) return false;
    std::vector<unsigned char> bytes(kStoredSize);
    // QueryBinary fails unless the value holds exactly kStoredSize bytes, so a value of another
    // size reads as nothing stored.
    if (!key->QueryBinary(ValueName, bytes.data(), bytes.size())) return false;
    return DecodeLoginState(bytes, Value);
  }

  void Save() override {
    const std::vector<unsigned char> bytes = EncodeLoginState(Value);
    // KeepLoginState reports this flag.
    Saved = SetStored(bytes.data(), bytes.size());
  }

  LoginState Value;
  bool Saved = false;
};

}  // namespace

std::vector<unsigned char> EncodeLoginState(const LoginState& state) {
  std::vector<unsigned char> bytes(kStoredSize, 0);
  for (std::size_t i = 0; i < 4; ++i)
    bytes[i] = static_cast<unsigned char>(kFormatVersion >> 8 * i);
  bytes[4] = static_cast<unsigned char>(state.kind);
  PutBits(bytes, 8, BitsOf(state.seen));
  PutBits(bytes, 16, BitsOf(state.lockout_seconds));
  return bytes;
}

bool DecodeLoginState(const std::vector<unsigned char>& bytes, LoginState& state) {
  if (bytes.size() != kStoredSize) return false;
  std::uint32_t version = 0;
  for (std::size_t i = 4; i-- > 0;) version = (version << 8) | bytes[i];
  // Kinds above 3 lie past kLockedUntilRestart, and the padding must be zero, so each state has
  // exactly one stored form.
  if (version != kFormatVersion || bytes[4] > 3 || bytes[5] || bytes[6] || bytes[7]) return false;
  LoginState decoded;
  decoded.kind = static_cast<LoginState::Kind>(bytes[4]);
  decoded.seen = DoubleAt(bytes, 8);
  decoded.lockout_seconds = DoubleAt(bytes, 16);
  // A NaN or infinite time, or a negative length, is refused here, so LockoutHolds never compares
  // against one.
  if (!std::isfinite(decoded.seen) || !std::isfinite(decoded.lockout_seconds) ||
      decoded.lockout_seconds < 0) {
    return false;
  }
  state = decoded;
  return true;
}

LoginState RecallLoginState(ModemKey& key) {
  TRegistryLoginState stored(key);
  // Any failure, a missing key included, gives a default kNone state.
  return stored.Load() ? stored.Value : LoginState();
}

bool KeepLoginState(ModemKey& key, const LoginState& state) {
  TRegistryLoginState stored(key);
  stored.Value = state;
  stored.Save();
  return stored.Saved;
}

bool LockoutHolds(const LoginState& state, DateTime now) {
  switch (state.kind) {
    case LoginState::Kind::kLockedUntilRestart:
      return true;
    case LoginState::Kind::kLockedOut: {
      // DateTime counts days, so the difference is scaled to seconds.
      const double since = static_cast<double>((Extended{now} - state.seen) * kSecondsPerDay);
      // With a 300-second lockout, 100 s since gives true, and so does -100 s (a clock set back).
      // At -400 s the lockout no longer holds.
      return since < state.lockout_seconds && since > -state.lockout_seconds;
    }
    default:
      return false;
  }
}
