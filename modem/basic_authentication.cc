#include "modem/basic_authentication.h"

#include <cstddef>

#include "modem/ascii_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    text += kDigits[(value >> 18) & 63];
    text += kDigits[(value >> 12) & 63];
    text += kDigits[(value >> 6) & 63];
    text += kDigits[value & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += kDigits[(value >> 18) & 63];
    text += kDigits[(value >> 12) & 63];
    text += left == 2 ? kDigits[(value >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::string BasicAuthorizationValue(const BasicLogin& login) {
  return "Basic " + Base64(login.user + ":" + login.password);
}

bool OffersBasicAuthentication(std::string_view header_value) {
  // The value is a comma-separated list of challenges and their parameters;
  // an element that starts with a token not followed by '=' names a scheme.
  // Commas inside quoted strings separate nothing.
  std::size_t at = 0;
  while (at <= header_value.size()) {
    std::size_t end = at;
    bool quoted = false;
    for (; end < header_value.size(); ++end) {
      const char c = header_value[end];
      if (quoted && c == '\\') {
        ++end;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        break;
      }
    }
    std::string_view element = header_value.substr(at, end - at);
    while (!element.empty() && IsBlank(element.front())) element.remove_prefix(1);
    std::size_t token_end = 0;
    while (token_end < element.size() && !IsBlank(element[token_end]) &&
           element[token_end] != '=') {
      ++token_end;
    }
    std::size_t after = token_end;
    while (after < element.size() && IsBlank(element[after])) ++after;
    const bool is_parameter = after < element.size() && element[after] == '=';
    if (!is_parameter && EqualsIgnoringAsciiCase(element.substr(0, token_end), "basic"))
      return true;
    at = end + 1;
  }
  return false;
}
