// What a Set-Cookie header value sets, as the session's jar keeps it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct CookieSetting {
  std::string name;
  std::string value;
};

// The name and value before the first ';' of |header_value|, each trimmed;
// none when there is no '=', no name or no value ("sessionId=", "Secure"):
// the modems send empty values while logged out, and those must not replace
// a cookie the session holds.
std::optional<CookieSetting> ParseSetCookie(std::string_view header_value);
