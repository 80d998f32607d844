#include "store/modem_key.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "store/certificate_pin.h"
#include "store/counter_history.h"
#include "store/registry_variables.h"
#include "store/remembered_family.h"
#include "store/session_lock.h"
#include "store/stored_names.h"

// The stored form of ModemAddress, numbers little-endian:
//
//   offset  size
//        0     4  format version (kFormatVersion)
//        4     2  modem address length
//        6   300  modem address, zero-padded
//
// 306 bytes: one value has exactly one stored form.

namespace {

constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kMaxAddress = 300;
constexpr std::size_t kAddressLengthAt = 4;
constexpr std::size_t kAddressAt = 6;
constexpr std::size_t kStoredSize = kAddressAt + kMaxAddress;

// Taking over an unmarked key is a read and a write; another run's may come
// between them unless both hold this lock. Its name can be no address.
constexpr char kTakeOverLockName[] = "#store";
constexpr std::chrono::seconds kLongestTakeOverWait{1};

std::string MarkIn(RegistryKey& key) {
  std::vector<unsigned char> bytes(kStoredSize);
  std::string modem;
  if (!key.QueryBinary(kModemAddressValueName, bytes.data(), bytes.size())) return modem;
  DecodeModemAddress(bytes, modem);
  return modem;
}

}  // namespace

std::vector<unsigned char> EncodeModemAddress(const std::string& modem) {
  if (!IsKeepable(modem, kMaxAddress, IsHostByte)) return {};
  std::vector<unsigned char> bytes(kStoredSize, 0);
  for (std::size_t i = 0; i < 4; ++i)
    bytes[i] = static_cast<unsigned char>(kFormatVersion >> 8 * i);
  PutLength(bytes, kAddressLengthAt, modem.size());
  std::copy(modem.begin(), modem.end(), bytes.begin() + kAddressAt);
  return bytes;
}

bool DecodeModemAddress(const std::vector<unsigned char>& bytes, std::string& modem) {
  if (bytes.size() != kStoredSize) return false;
  std::uint32_t version = 0;
  for (std::size_t i = 4; i-- > 0;) version = (version << 8) | bytes[i];
  if (version != kFormatVersion) return false;
  return ReadName(bytes, kAddressAt, LengthAt(bytes, kAddressLengthAt), kMaxAddress, IsHostByte,
                  modem);
}

std::string MarkedModem(Registry& registry, RegistryRoot root, const std::string& path) {
  std::unique_ptr<RegistryKey> key = registry.OpenForRead(root, path);
  return key == nullptr ? std::string() : MarkIn(*key);
}

ModemKey::ModemKey(Registry& registry, std::string modem, SessionLocks* locks)
    : registry_(registry),
      modem_(std::move(modem)),
      locks_(locks),
      root_(StoreRoot),
      program_path_(ProgramKeyPath()),
      path_(program_path_) {
  std::unique_ptr<RegistryKey> key = registry_.OpenForRead(root_, program_path_);
  if (key == nullptr) {  // a new store
    mark_ = Mark::kTakeOver;
    return;
  }
  const std::string marked = MarkIn(*key);
  key.reset();
  if (marked == modem_) return;
  if (!marked.empty()) {
    UseOwnKey();
    return;
  }
  // A store from before the mark: its values are this modem's unless one
  // that carries an address says otherwise.
  const std::string named[] = {RememberedFamilyModem(registry_), PinnedModem(registry_),
                               TRegistryHistory(registry_, "UpstreamHistory").Value.modem,
                               TRegistryHistory(registry_, "DownstreamHistory").Value.modem};
  for (const std::string& other : named) {
    if (!other.empty() && other != modem_) {
      UseOwnKey();
      return;
    }
  }
  mark_ = Mark::kTakeOver;
}

void ModemKey::UseOwnKey() {
  path_ = program_path_ + "\\" + kOtherModemsKeyName + "\\" + EncodeLockOrKeyName(modem_);
  mark_ = MarkedModem(registry_, root_, path_) == modem_ ? Mark::kMarked : Mark::kMarkOwnKey;
}

bool ModemKey::WriteMark() {
  const std::vector<unsigned char> bytes = EncodeModemAddress(modem_);
  if (bytes.empty()) return false;
  std::unique_ptr<RegistryKey> key = registry_.Create(root_, path_);
  return key != nullptr && key->SetBinary(kModemAddressValueName, bytes.data(), bytes.size());
}

bool ModemKey::PrepareWrite() {
  switch (mark_) {
    case Mark::kMarked:
      return true;
    case Mark::kMarkOwnKey:
      break;
    case Mark::kTakeOver: {
      std::unique_ptr<SessionLock> lock;
      if (locks_ != nullptr) {
        SessionLocks::Outcome outcome;
        lock = locks_->Acquire(kTakeOverLockName,
                               std::chrono::steady_clock::now() + kLongestTakeOverWait, outcome);
      }
      // Another run may have taken it since this one looked.
      const std::string marked = MarkedModem(registry_, root_, program_path_);
      if (marked.empty()) {
        // A mark that cannot be written (a full disk) leaves the values as
        // a store from before the mark; the next write tries again.
        if (WriteMark()) mark_ = Mark::kMarked;
        return true;
      }
      if (marked == modem_) {
        mark_ = Mark::kMarked;
        return true;
      }
      UseOwnKey();
      if (mark_ == Mark::kMarked) return true;
      break;
    }
  }
  if (WriteMark()) mark_ = Mark::kMarked;
  return true;
}
