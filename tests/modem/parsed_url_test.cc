// The platform's URL parser as the origin rule reads it: the same table for
// libcurl's and WinINet's.
#include "modem/parsed_url.h"

#include <gtest/gtest.h>

#include <string>

#include "modem/ascii_text.h"

namespace {

TEST(ParsedUrlTest, SchemeHostPortAndWhetherAUserWasNamed) {
  const struct {
    const char* url;
    bool parsed;
    const char* scheme;
    const char* host;  // any case
    int port;
    bool has_userinfo;
    // A parser may refuse it, but never read it otherwise (WinINet under
    // wine cannot read an IPv6 address with no port).
    bool may_refuse = false;
  } cases[] = {
      {"http://127.0.0.1:8080/status?x=1", true, "http", "127.0.0.1", 8080, false},
      {"https://127.0.0.1/Login.html", true, "https", "127.0.0.1", 443, false},
      {"http://127.0.0.1/", true, "http", "127.0.0.1", 80, false},
      {"https://127.0.0.1:443/", true, "https", "127.0.0.1", 443, false},
      {"HTTP://MODEM.Local:81/", true, "http", "modem.local", 81, false},
      {"HtTpS://Modem/", true, "https", "modem", 443, false},
      {"http://[::1]:8080/x", true, "http", "[::1]", 8080, false},
      {"https://[FE80::1]:8443/", true, "https", "[fe80::1]", 8443, false},
      {"https://[fe80::1]/", true, "https", "[fe80::1]", 443, false, true},
      {"http://127.0.0.1.:8080/", true, "http", "127.0.0.1.", 8080, false},
      // The host is what follows the '@'.
      {"http://127.0.0.1:8080@127.0.0.2/MotoConnection.asp", true, "http", "127.0.0.2", 80, true},
      {"http://127.0.0.1:8080@127.0.0.2:8081/", true, "http", "127.0.0.2", 8081, true},
      {"http://admin:secret@127.0.0.1:8080/", true, "http", "127.0.0.1", 8080, true},
      {"http://admin@127.0.0.1/", true, "http", "127.0.0.1", 80, true},
      {"http://:secret@127.0.0.1/", true, "http", "127.0.0.1", 80, true},
      {"http://@127.0.0.1/", true, "http", "127.0.0.1", 80, true},
      {"https://user@[::1]:8443/", true, "https", "[::1]", 8443, true},
      {"https://@[::1]:443/", true, "https", "[::1]", 443, true},
      {"https://@[::1]/", true, "https", "[::1]", 443, true, true},
      // An '@' in the path is no user.
      {"http://127.0.0.1/a@127.0.0.2/", true, "http", "127.0.0.1", 80, false},
      {"/Login.html", false, "", "", 0, false},
      {"", false, "", "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ParsedUrl parsed;
    const bool read = ParseUrl(c.url, parsed);
    if (c.may_refuse && !read) continue;
    ASSERT_EQ(read, c.parsed);
    if (!c.parsed) continue;
    EXPECT_EQ(parsed.scheme, c.scheme);
    EXPECT_TRUE(EqualsIgnoringAsciiCase(parsed.host, c.host)) << parsed.host;
    EXPECT_EQ(parsed.port, c.port);
    EXPECT_EQ(parsed.has_userinfo, c.has_userinfo);
  }
}

TEST(ParsedUrlTest, ANulEndsNothingEarly) {
  ParsedUrl parsed;
  EXPECT_FALSE(ParseUrl(std::string("http://127.0.0.1\0@127.0.0.2/", 28), parsed));
}

}  // namespace
