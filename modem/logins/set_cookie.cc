/*
 * Turns a Set-Cookie header value into the name and value a cookie jar keeps, dropping every
 * attribute after the first ';' and refusing empty parts or control characters.
 */
#include "modem/logins/set_cookie.h"

#include <cstddef>

namespace {

// Only spaces and tabs are trimmed.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// A control character would end the Cookie header line it is sent in.
bool HasControl(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<CookieSetting> ParseSetCookie(std::string_view header_value) {
  // With no ';', find gives npos and substr keeps the whole value; "sessionId=abc; Path=/" gives
  // "sessionId=abc".
  const std::string_view pair = header_value.substr(0, header_value.find(';'));
  // The split is at the first '=', so a value may hold more, as in "tok=ab==".
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = TrimBlanks(pair.substr(0, equals));
  const std::string_view value = TrimBlanks(pair.substr(equals + 1));
  if (name.empty() || value.empty() || HasControl(name) || HasControl(value)) return std::nullopt;
  return CookieSetting{std::string(name), std::string(value)};
}
