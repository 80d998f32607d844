// An absolute URL read by the platform's own URL parser: the one its HTTP
// client reads URLs with (libcurl's URL API, WinINet's), so that what the
// probe judges is where a request would go.
#pragma once

#include <string>
#include <string_view>

struct ParsedUrl {
  // Lower case: "http", "https", or another the parser knows.
  std::string scheme;
  // As the parser gives it; an IPv6 address in brackets ("[::1]").
  std::string host;
  // The port written, else the scheme's default (80 for http, 443 for
  // https); 0 when the scheme has none.
  int port = 0;
  // Something stood before an '@' in the authority: a user, a password or
  // both, even empty ones where the parser tells.
  bool has_userinfo = false;
};

// False when |url| is not an absolute URL the parser reads (a relative one,
// a port out of range, a host with a zone id, ...).
bool ParseUrl(std::string_view url, ParsedUrl& parsed);
