// HTTP Basic authentication: the header a request carries, and whether a
// 401 response asks for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The user and password some modems ask for. Kept in memory only: the
// password is never printed, stored or put in an error text.
struct BasicLogin {
  std::string user;
  std::string password;
};

// The value of the Authorization header for |login|: "Basic " and
// base64(user ":" password).
std::string BasicAuthorizationValue(const BasicLogin& login);

// True when one WWW-Authenticate header value offers the Basic scheme among
// its challenges ("Basic realm=...", "Digest ..., Basic realm=..."), in any
// case. A quoted parameter that merely mentions Basic is not a challenge.
bool OffersBasicAuthentication(std::string_view header_value);

// The Cookie header value that gives back what a response's Set-Cookie
// values (|set_cookies|, each as sent) set: "name=value; name=value", each
// taken before its first ';' and trimmed. A cookie without a name or a value
// ("Secure; HttpOnly") is left out. Empty when none is left.
std::string CookiesToSendBack(const std::vector<std::string>& set_cookies);
