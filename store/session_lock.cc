/*
 * Turns any name into one file or key name; '_' is itself escaped, as "_5F", so distinct names
 * never map to the same result.
 */
#include "store/session_lock.h"

std::string EncodeLockOrKeyName(const std::string& name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' ||
        c == '[' || c == ']') {
      encoded += c;
    } else {
      // For example, 'A' becomes "_41".
      encoded += '_';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 0xF];
    }
  }
  // "." and ".." name no file of their own.
  if (encoded.empty() || encoded == "." || encoded == "..") encoded = "_" + encoded;
  return encoded;
}
