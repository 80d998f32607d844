// Named numbers kept in the store between runs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "store/registry.h"

class ModemKey;

// The company folder of the key; chosen at start-up.
extern std::string StoreCompany;
// The root of the key; chosen at start-up.
extern RegistryRoot StoreRoot;
// The running executable's base name; set at start-up.
extern std::string StoreBaseName;

// "\Software\<company>\<base name>", the program's key as chosen at
// start-up.
std::string ProgramKeyPath();

// The part of |path| after the last of |delimiters|.
std::string_view FileNameOf(std::string_view path, std::string_view delimiters);

// |file_name| without its extension (from the last '.').
std::string_view BaseNameOf(std::string_view file_name);

// Start-up choice from the running executable's full path: "KESTRANE.EXE"
// (ASCII upper-cased) selects company "Ostrevan" under the machine-wide root.
void ChooseStoreLocation(std::string_view executable_path, std::string_view delimiters);

class TRegistryVariable {
 public:
  // A value under the program's key.
  TRegistryVariable(Registry& registry, std::string name);
  // A value of one modem (see ModemKey): marks the modem's key before the
  // first write.
  TRegistryVariable(ModemKey& key, std::string name);
  virtual ~TRegistryVariable();

  virtual void Save() = 0;

  std::string ValueName;
  std::string KeyPath;
  RegistryRoot RootKey;

 protected:
  // The key with full access when it exists; null when it does not. Loading
  // never creates the key.
  std::unique_ptr<RegistryKey> OpenExistingKey();
  // Writes |size| bytes as the value, creating the key when missing; false
  // when the write failed.
  bool SetStored(const void* data, std::size_t size);

  Registry& registry_;
  ModemKey* modem_key_ = nullptr;
};

class TRegistryDouble : public TRegistryVariable {
 public:
  // Loads the value; the default stays when it cannot be read or is NaN.
  TRegistryDouble(Registry& registry, std::string name, double default_value);
  TRegistryDouble(ModemKey& key, std::string name, double default_value);

  // Writes the value, creating the key when missing; Saved tells whether
  // it worked.
  void Save() override;

  double Value;
  // The value came from the store, not from the default.
  bool Loaded = false;
  // The last Save() wrote the value.
  bool Saved = false;

 private:
  void Load(double default_value);
};

// The same stored form, holding a DateTime.
class TRegistryDateTime : public TRegistryDouble {
 public:
  using TRegistryDouble::TRegistryDouble;
};
