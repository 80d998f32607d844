// Where one modem's values live in the store. Every remembered value (the
// bridge's readings and times, the counter histories, the remembered family
// and login, the certificate pin) belongs to the modem's address, the
// host[:port] a run asks, and no modem's value ever serves another.
//
// The program's key holds the values of one modem, named by its value
// ModemAddress; every other modem has a key of its own below it,
// Modems\<address> (see EncodeLockOrKeyName). A store written before the
// address was kept has no ModemAddress: the first modem to write to it
// takes it over, unless a value there that carries an address (ModemFamily,
// ModemCertificate, UpstreamHistory, DownstreamHistory) names another one.
#pragma once

#include <string>
#include <vector>

#include "store/registry.h"

class SessionLocks;

// The value that names a key's modem, and the folder of the other modems.
constexpr char kModemAddressValueName[] = "ModemAddress";
constexpr char kOtherModemsKeyName[] = "Modems";

class ModemKey {
 public:
  // Decides where |modem|'s values are, reading only. |locks| (may be null)
  // keeps two runs from taking over an unmarked program key at once.
  ModemKey(Registry& registry, std::string modem, SessionLocks* locks = nullptr);

  Registry& registry() const { return registry_; }
  RegistryRoot root() const { return root_; }
  const std::string& path() const { return path_; }
  const std::string& modem() const { return modem_; }
  // The values live in a key of the modem's own below the program's key.
  bool own_key() const { return path_ != program_path_; }

  // Before a write: marks the key as the modem's if it is not yet (taking
  // over an unmarked program key, or moving to a key of its own when
  // another run took it first). A mark that cannot be written is tried
  // again at the next write. True: the value may be written.
  bool PrepareWrite();

 private:
  enum class Mark { kMarked, kTakeOver, kMarkOwnKey };

  void UseOwnKey();
  bool WriteMark();

  Registry& registry_;
  std::string modem_;
  SessionLocks* locks_;
  RegistryRoot root_;
  std::string program_path_;
  std::string path_;
  Mark mark_ = Mark::kMarked;
};

// The address ModemAddress names in the key at |path|; empty when none.
std::string MarkedModem(Registry& registry, RegistryRoot root, const std::string& path);

// The stored form of ModemAddress; empty when |modem| cannot be kept.
std::vector<unsigned char> EncodeModemAddress(const std::string& modem);
bool DecodeModemAddress(const std::vector<unsigned char>& bytes, std::string& modem);
