/*
 * Builds the value of an HTTP Basic Authorization header and checks whether an authentication
 * header offers the Basic scheme. It also turns Set-Cookie values into a single Cookie header
 * value.
 */
#include "modem/basic_authentication.h"

#include <cstddef>

#include "modem/ascii_text.h"
#include "modem/crypto.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string BasicAuthorizationValue(const BasicLogin& login) {
  return "Basic " + Base64(login.user + ":" + login.password);
}

bool OffersBasicAuthentication(std::string_view header_value) {
  // The value is a comma-separated list of challenges and their parameters;
  // an element that starts with a token not followed by '=' names a scheme.
  // Commas inside quoted strings separate nothing.
  std::size_t at = 0;
  // The test uses "<=" so the element after a trailing comma is still visited, if empty. Each pass
  // sets at to end + 1, which moves past the size once the last element is done.
  while (at <= header_value.size()) {
    std::size_t end = at;
    bool quoted = false;
    for (; end < header_value.size(); ++end) {
      const char c = header_value[end];
      // A backslash inside quotes skips the next byte, so an escaped quote doesn't close the
      // string.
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
    // An element "Basic realm=x" gives the token "Basic" with no '=' after it, so it names a
    // scheme. An element "basic=1" is a parameter and matches nothing.
    const bool is_parameter = after < element.size() && element[after] == '=';
    if (!is_parameter && EqualsIgnoringAsciiCase(element.substr(0, token_end), "basic"))
      return true;
    at = end + 1;
  }
  return false;
}

std::string CookiesToSendBack(const std::vector<std::string>& set_cookies) {
  const auto trimmed = [](std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
  };
  std::string cookies;
  for (const std::string& set_cookie : set_cookies) {
    // Only the name=value part before the first ';' is kept. For example, "sid=ab; Path=/" adds
    // "sid=ab". A pair with no '=', an empty name or an empty value is skipped, and the pairs kept
    // are joined with "; ".
    const std::string_view pair = std::string_view(set_cookie).substr(0, set_cookie.find(';'));
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = trimmed(pair.substr(0, equals));
    const std::string_view value = trimmed(pair.substr(equals + 1));
    if (name.empty() || value.empty()) continue;
    if (!cookies.empty()) cookies += "; ";
    cookies.append(name).append("=").append(value);
  }
  return cookies;
}
