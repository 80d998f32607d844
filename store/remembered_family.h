// The page family a detecting run found, with the address of the modem that
// served it: later runs go straight to that family's pages.
#pragma once

#include <string>
#include <vector>

#include "store/modem_key.h"
#include "store/registry.h"

// Longest family name and modem address (host or host:port) the stored
// form holds.
constexpr std::size_t kMaxRememberedFamilyName = 31;
constexpr std::size_t kMaxRememberedHost = 300;

struct RememberedFamily {
  std::string family;
  // The host or host:port the probe asked, as it asked it.
  std::string modem_host;
  // Where the family's pages answered when not at "http://" + modem_host:
  // "https://host[:port]" for a modem that speaks only HTTPS; else empty.
  std::string origin = {};
  // What a run learnt of the modem's login that spares later runs some
  // requests ("mb86xx md5"): lower-case words; empty when nothing.
  std::string login_hint = {};
};

// The stored form: a fixed number of bytes. Empty when a name is too long
// to keep.
std::vector<unsigned char> EncodeRememberedFamily(const RememberedFamily& remembered);
// False, leaving |remembered| alone, when |bytes| is not a value this
// program wrote: a wrong size or version, a length past its limit, a byte a
// name cannot hold, a non-zero pad.
bool DecodeRememberedFamily(const std::vector<unsigned char>& bytes, RememberedFamily& remembered);

// What is remembered for the modem of |key|; an empty family when there is
// none, it cannot be read, or it was found at another address; an empty
// origin when the one kept is not the modem's own (IsModemOrigin). Never
// creates the key.
RememberedFamily RecallRemembered(ModemKey& key);

// Remembers |family| (at |origin|, see RememberedFamily) for the modem of
// |key|, creating the key when missing; an |origin| not the modem's own is
// not kept. A failed write is absorbed: the next run detects again.
void RememberFamily(ModemKey& key, const std::string& family, const std::string& origin = {},
                    const std::string& login_hint = {});

// The same for |modem_host|'s key in |registry|.
RememberedFamily RecallRemembered(Registry& registry, const std::string& modem_host);
std::string RecallFamily(Registry& registry, const std::string& modem_host);
void RememberFamily(Registry& registry, const std::string& family, const std::string& modem_host,
                    const std::string& origin = {}, const std::string& login_hint = {});

// The address the ModemFamily value under the program's key was found at;
// empty when there is none.
std::string RememberedFamilyModem(Registry& registry);
