// The signature on every HNAP call: the HNAP_AUTH header, an HMAC of the
// time and the SOAPAction keyed with the session's current key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The HMAC a modem's firmware uses throughout its HNAP login.
enum class HnapHmac { kMd5, kSha256 };

// The key of every call before the login's step 2.
constexpr std::string_view kHnapPreLoginKey = "withoutloginkey";

// The upper-case hex HMAC of |message| keyed with |key| (both taken as bytes).
std::string HnapDigest(HnapHmac hmac, std::string_view key, std::string_view message);

// The SOAPAction header's value for |action|, its double quotes included:
// "http://purenetworks.com/HNAP1/Login".
std::string SoapActionValue(std::string_view action);

// The TIME the modems expect: Unix milliseconds modulo 2 000 000 000 000.
std::uint64_t HnapTime(std::uint64_t unix_milliseconds);

// The HNAP_AUTH header's value: "<HEX> <TIME>", HEX the HMAC of TIME followed
// by SoapActionValue(action).
std::string HnapAuthValue(HnapHmac hmac, std::string_view key, std::string_view action,
                          std::uint64_t unix_milliseconds);
