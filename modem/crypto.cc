/*
 * Writes each byte as two hex digits, high nibble first.
 */
#include "modem/crypto.h"

std::string HexText(std::string_view bytes, bool upper_case) {
  const char* digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    // Via unsigned char, so bytes from 0x80 never index negatively.
    const unsigned value = static_cast<unsigned char>(byte);
    text += digits[value >> 4];
    text += digits[value & 15];
  }
  return text;
}
