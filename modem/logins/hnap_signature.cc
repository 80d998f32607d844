/*
 * Signs HNAP calls: HnapAuthValue reduces the clock with HnapTime, HMACs that time text followed
 * by the quoted SOAPAction under the caller's key, and returns the hex digest, a space and the
 * same time text.
 */
#include "modem/logins/hnap_signature.h"

#include "modem/crypto.h"

std::string HnapDigest(HnapHmac hmac, std::string_view key, std::string_view message) {
  const std::string digest =
      hmac == HnapHmac::kMd5 ? HmacMd5(key, message) : HmacSha256(key, message);
  return HexText(digest, true);
}

std::string SoapActionValue(std::string_view action) {
  return "\"http://purenetworks.com/HNAP1/" + std::string(action) + "\"";
}

std::uint64_t HnapTime(std::uint64_t unix_milliseconds) {
  // For example, 2500000000000 becomes 500000000000.
  return unix_milliseconds % 2000000000000u;
}

std::string HnapAuthValue(HnapHmac hmac, std::string_view key, std::string_view action,
                          std::uint64_t unix_milliseconds) {
  const std::string time = std::to_string(HnapTime(unix_milliseconds));
  return HnapDigest(hmac, key, time + SoapActionValue(action)) + " " + time;
}
