// The certificate an HTTPS modem presented the first time, kept with the
// modem's address. Modems sign their own certificates, so no chain can vouch
// for one: a later, different certificate is refused until the user accepts
// it (or removes this value).
#pragma once

#include <string>
#include <vector>

#include "store/modem_key.h"
#include "store/registry.h"

// The value's name in the store, for people removing it.
constexpr char kCertificateValueName[] = "ModemCertificate";
// A fingerprint: the SHA-256 of the certificate's DER bytes, lower-case hex.
constexpr std::size_t kFingerprintDigits = 64;

struct CertificatePin {
  // The host or host:port the probe asked, as it asked it.
  std::string modem_host;
  std::string fingerprint;
};

// The stored form: a fixed number of bytes; empty when the pin cannot be
// kept (an address too long, a fingerprint that is not 64 lower-case hex).
std::vector<unsigned char> EncodeCertificatePin(const CertificatePin& pin);
// False, leaving |pin| alone, when |bytes| is not a value this program wrote.
bool DecodeCertificatePin(const std::vector<unsigned char>& bytes, CertificatePin& pin);

// The fingerprint pinned for the modem of |key|; empty when there is none,
// it cannot be read, or it belongs to another address. Never creates the key.
std::string RecallCertificate(ModemKey& key);

// Pins |fingerprint| for the modem of |key| in place of its pin before;
// false when it could not be saved. Other modems keep theirs.
bool PinCertificate(ModemKey& key, const std::string& fingerprint);

// The same for |modem_host|'s key in |registry|.
std::string RecallCertificate(Registry& registry, const std::string& modem_host);
bool PinCertificate(Registry& registry, const std::string& modem_host,
                    const std::string& fingerprint);

// The address the ModemCertificate value under the program's key belongs
// to; empty when there is none.
std::string PinnedModem(Registry& registry);

// |text| as a fingerprint: 64 hex digits in either case, with or without
// ':' between the pairs; empty when it is not one.
std::string NormalFingerprint(const std::string& text);
