#include "modem/modem_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModemAddressTest, UnsetOverrideGivesTheConfiguredAddress) {
  // MODEMPROBE_MODEM_ADDRESS as configured (192.168.100.1 unless set; the
  // ctest modem_address_setting holds the shipped default to that). The
  // program is never run here, so nothing is sent to it.
  EXPECT_STREQ(BuiltInModemAddress(), MODEMPROBE_CONFIGURED_MODEM_ADDRESS);
  std::string host = "left over";
  ASSERT_TRUE(ChooseModemHost(nullptr, host));
  EXPECT_EQ(host, MODEMPROBE_CONFIGURED_MODEM_ADDRESS);
}

TEST(ModemAddressTest, AcceptsPlainHostOrHostAndPort) {
  const char* const accepted[] = {
      "127.0.0.1",      "127.0.0.1:8080", "modem",    "modem-1.lan", "MODEM.Lan:80",
      "host:1",         "host:65535",     "host:080", "[::1]",       "[::1]:8080",
      "[fe80::1:AbCd]", "192.168.0.1:1",  "a",
  };
  for (const char* value : accepted) {
    SCOPED_TRACE(value);
    std::string host;
    ASSERT_TRUE(ChooseModemHost(value, host));
    EXPECT_EQ(host, value);
  }
}

TEST(ModemAddressTest, RefusesAnythingElseAndKeepsHost) {
  const char* const refused[] = {
      "",                // set but empty
      ":8080",           // empty host
      "host:",           // empty port
      "host:0",          // port out of range
      "host:65536",      // port out of range
      "host:123456",     // too many digits
      "host:8o",         // non-numeric port
      "host:+80",        // sign in port
      "host:80:81",      // second colon
      "::1",             // IPv6 without brackets
      "[::1",            // unclosed bracket
      "[]",              // empty brackets
      "[::g]",           // not hex
      "[1234]",          // no colon inside brackets
      "[::1]80",         // junk after bracket
      "[::1]:",          // empty port after bracket
      "host/path",       // path
      "127.0.0.1:80/x",  // path after port
      "user@host",       // user info
      "host?q",          // query
      "host#f",          // fragment
      "host name",       // space
      " host",           // leading space
      "host\t",          // tab
      "host\n",          // line feed
      "http://host",     // scheme
      "host_name",       // underscore
      "h\xc3\xa9te",     // non-ASCII
      "host%20",         // percent escape
      "host\\x",         // backslash
  };
  for (const char* value : refused) {
    SCOPED_TRACE(std::string("value '") + value + "'");
    std::string host = "unchanged";
    EXPECT_FALSE(ChooseModemHost(value, host));
    EXPECT_EQ(host, "unchanged");
  }
}

TEST(ModemAddressTest, PageUrlJoinsSchemeHostAndPath) {
  struct Case {
    const char* host;
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"192.168.100.1", kUpstreamPath, "http://192.168.100.1/cgi-bin/VmRouterStatusUpstreamCfgCgi"},
      {"127.0.0.1:8080", kDownstreamPath,
       "http://127.0.0.1:8080/cgi-bin/VmRouterStatusDownstreamCfgCgi"},
      {"[::1]:81", "/x", "http://[::1]:81/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(PageUrl(c.host, c.path), c.url);
  }
}

// A credential goes only to the modem's own host and port: the origin is
// parsed, never cut, and a user or password before an '@' is refused.
TEST(ModemAddressTest, AModemOriginIsTheModemsOwnHostAndPortOnly) {
  const struct {
    const char* url;
    const char* modem_host;
    const char* origin;
  } cases[] = {
      {"http://127.0.0.1:8080/status?x", "127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://127.0.0.1:8080/Login.html", "127.0.0.1:8080", "https://127.0.0.1:8080"},
      {"HTTP://127.0.0.1:8080/", "127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://MODEM.Local/", "modem.local", "https://modem.local"},
      // Default ports: 80 for http, 443 for https when none is configured.
      {"http://127.0.0.1:80/x", "127.0.0.1", "http://127.0.0.1"},
      {"https://192.168.100.1/", "192.168.100.1", "https://192.168.100.1"},
      {"https://192.168.100.1:443/", "192.168.100.1", "https://192.168.100.1"},
      {"http://127.0.0.1:8080/", "127.0.0.1:080", ""},
      {"http://127.0.0.1:80/", "127.0.0.1:080", "http://127.0.0.1:080"},
      // IPv6 in brackets, any case.
      {"http://[::1]:8080/", "[::1]:8080", "http://[::1]:8080"},
      {"https://[FE80::1]:443/", "[fe80::1]", "https://[fe80::1]"},
      {"http://[::1]:8080/", "127.0.0.1:8080", ""},
      // Another port of the same host.
      {"https://127.0.0.1:8443/Login.html", "127.0.0.1:8080", ""},
      {"http://127.0.0.1:8081/", "127.0.0.1:8080", ""},
      {"http://127.0.0.1/", "127.0.0.1:8080", ""},
      {"http://127.0.0.1:8080/", "127.0.0.1", ""},
      {"https://192.168.100.1:80/", "192.168.100.1", ""},
      // Another host, however it is dressed.
      {"https://192.0.2.7/Login.html", "127.0.0.1:8080", ""},
      {"https://127.0.0.10/", "127.0.0.1", ""},
      {"https://127.0.0.1.evil/", "127.0.0.1", ""},
      {"http://127.0.0.1.:8080/", "127.0.0.1:8080", ""},
      {"http://127.0.0.1:8080@127.0.0.2/MotoConnection.asp", "127.0.0.1:8080", ""},
      {"http://127.0.0.1:8080@127.0.0.2:8080/", "127.0.0.1:8080", ""},
      {"https://127.0.0.1@192.0.2.7/", "127.0.0.1", ""},
      // A user or password, even empty, even on the modem itself.
      {"http://127.0.0.1:8080@127.0.0.1:8080/", "127.0.0.1:8080", ""},
      {"http://admin:pw@127.0.0.1:8080/", "127.0.0.1:8080", ""},
      {"http://admin@127.0.0.1:8080/", "127.0.0.1:8080", ""},
      {"http://:pw@127.0.0.1:8080/", "127.0.0.1:8080", ""},
      {"http://@127.0.0.1:8080/", "127.0.0.1:8080", ""},
      {"https://@[::1]/", "[::1]", ""},
      // An '@' after the authority is not userinfo.
      {"http://127.0.0.1:8080/x@127.0.0.2/", "127.0.0.1:8080", "http://127.0.0.1:8080"},
      // Other schemes, and no URL at all.
      {"ftp://127.0.0.1/", "127.0.0.1", ""},
      {"file:///etc/passwd", "127.0.0.1", ""},
      {"/Login.html", "127.0.0.1", ""},
      {"", "127.0.0.1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " at " + c.modem_host);
    EXPECT_EQ(ModemOrigin(c.url, c.modem_host), c.origin);
  }
}

TEST(ModemAddressTest, OnlyTheModemsOwnTwoOriginsAreItsOwn) {
  EXPECT_TRUE(IsModemOrigin("http://127.0.0.1:8080", "127.0.0.1:8080"));
  EXPECT_TRUE(IsModemOrigin("https://127.0.0.1:8080", "127.0.0.1:8080"));
  EXPECT_TRUE(IsModemOrigin("https://192.168.100.1", "192.168.100.1"));
  EXPECT_FALSE(IsModemOrigin("https://127.0.0.1:8443", "127.0.0.1:8080"));
  EXPECT_FALSE(IsModemOrigin("http://127.0.0.1:8080@127.0.0.2", "127.0.0.1:8080"));
  EXPECT_FALSE(IsModemOrigin("http://127.0.0.1:8080/", "127.0.0.1:8080"));
  EXPECT_FALSE(IsModemOrigin("", "127.0.0.1:8080"));
}

}  // namespace
