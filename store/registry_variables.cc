/*
 * Chooses at start-up where the program's stored values live, from the running executable's file
 * name, and keeps named doubles there as eight little-endian bytes. Each TRegistryVariable copies
 * the key path and root when it is built, so a variable made before ChooseStoreLocation keeps the
 * location in effect at that moment. Loading goes through OpenExistingKey, so a read never creates
 * a key. Saving goes through SetStored, which creates the key. A variable tied to a ModemKey has
 * the modem prepare before each write and then takes up the modem's current path.
 */
#include "store/registry_variables.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "store/modem_key.h"
#include "store/utils.h"

std::string StoreCompany = "Velmarin";
RegistryRoot StoreRoot = RegistryRoot::kCurrentUser;
std::string StoreBaseName;

namespace {

constexpr std::size_t kStoredDoubleSize = 8;

// The one executable name that keeps its values machine-wide, upper-cased.
constexpr std::string_view kMachineWideFileName = "KESTRANE.EXE";
constexpr char kMachineWideCompany[] = "Ostrevan";

std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The stored form is little-endian whatever the host's byte order.
double DoubleFromLittleEndian(const unsigned char (&bytes)[kStoredDoubleSize]) {
  std::uint64_t bits = 0;
  // Counts i down from 7 to 0, so bytes[7] ends up most significant. For example, {0x01, 0, 0, 0,
  // 0, 0, 0, 0} gives bits 1.
  for (std::size_t i = kStoredDoubleSize; i-- > 0;) bits = (bits << 8) | bytes[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void DoubleToLittleEndian(double value, unsigned char (&bytes)[kStoredDoubleSize]) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (std::size_t i = 0; i < kStoredDoubleSize; ++i) {
    bytes[i] = static_cast<unsigned char>(bits & 0xFF);
    bits >>= 8;
  }
}

}  // namespace

std::string ProgramKeyPath() { return "\\Software\\" + StoreCompany + "\\" + StoreBaseName; }

std::string_view FileNameOf(std::string_view path, std::string_view delimiters) {
  const std::size_t last = path.find_last_of(delimiters);
  // With no delimiter the whole path is returned. A path that ends in a delimiter gives an empty
  // name.
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view BaseNameOf(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
}

void ChooseStoreLocation(std::string_view executable_path, std::string_view delimiters) {
  const std::string_view file_name = FileNameOf(executable_path, delimiters);
  // Only the file name is compared, case-blind for ASCII, so "kestrane.exe" also matches. Any
  // other name leaves the defaults as they are.
  if (AsciiUpperCase(file_name) == kMachineWideFileName) {
    StoreCompany = kMachineWideCompany;
    StoreRoot = RegistryRoot::kLocalMachine;
  }
  // Set in every case. The name is cut at the last '.', so "tool.v2.exe" becomes "tool.v2".
  StoreBaseName = std::string(BaseNameOf(file_name));
}

TRegistryVariable::TRegistryVariable(Registry& registry, std::string name)
    : ValueName(std::move(name)),
      KeyPath(ProgramKeyPath()),
      RootKey(StoreRoot),
      registry_(registry) {}

TRegistryVariable::TRegistryVariable(ModemKey& key, std::string name)
    : ValueName(std::move(name)),
      KeyPath(key.path()),
      RootKey(key.root()),
      registry_(key.registry()),
      modem_key_(&key) {}

TRegistryVariable::~TRegistryVariable() = default;

std::unique_ptr<RegistryKey> TRegistryVariable::OpenExistingKey() {
  // Test for the key before the full-access open, which would create it.
  if (registry_.OpenForRead(RootKey, KeyPath) == nullptr) return nullptr;
  return registry_.OpenForFullAccess(RootKey, KeyPath);
}

bool TRegistryVariable::SetStored(const void* data, std::size_t size) {
  // When the modem cannot prepare, nothing is written and the old stored value stays.
  if (modem_key_ != nullptr) {
    if (!modem_key_->PrepareWrite()) return false;
    // Marking may have moved the modem to a key of its own.
    KeyPath = modem_key_->path();
  }
  // Create rather than OpenExistingKey, since a first save must make the key and any missing
  // parents.
  std::unique_ptr<RegistryKey> key = registry_.Create(RootKey, KeyPath);
  return key != nullptr && key->SetBinary(ValueName, data, size);
}

TRegistryDouble::TRegistryDouble(Registry& registry, std::string name, double default_value)
    : TRegistryVariable(registry, std::move(name)), Value(default_value) {
  Load(default_value);
}

TRegistryDouble::TRegistryDouble(ModemKey& key, std::string name, double default_value)
    : TRegistryVariable(key, std::move(name)), Value(default_value) {
  Load(default_value);
}

void TRegistryDouble::Load(double default_value) {
  std::unique_ptr<RegistryKey> key = OpenExistingKey();
  unsigned char bytes[kStoredDoubleSize];
  if (key != nullptr && key->QueryBinary(ValueName, bytes, sizeof bytes)) {
    Value = DoubleFromLittleEndian(bytes);
    Loaded = true;
  }
  // A stored NaN counts as no value: the default comes back and Loaded returns to false. A NaN
  // default stays NaN.
  if (IsNaN(Value)) {
    Value = default_value;
    Loaded = false;
  }
}

void TRegistryDouble::Save() {
  unsigned char bytes[kStoredDoubleSize];
  DoubleToLittleEndian(Value, bytes);
  // A failed write leaves the older value; the next run simply finds that.
  Saved = SetStored(bytes, sizeof bytes);
}
