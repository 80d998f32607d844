#include "modem/logins/set_cookie.h"

#include <gtest/gtest.h>

namespace {

struct SetCookieCase {
  const char* header;
  const char* name;  // null: nothing set
  const char* value;
};

TEST(ParseSetCookie, TakesTheFirstPairOnly) {
  const SetCookieCase cases[] = {
      {"credential=abc123; path=/cgi-bin/", "credential", "abc123"},
      {"credential=abc123;", "credential", "abc123"},
      {"sessionId=7f3a", "sessionId", "7f3a"},
      {"  uid = QW1x ; HttpOnly; Secure", "uid", "QW1x"},
      {"PrivateKey=A=B==; path=/", "PrivateKey", "A=B=="},
      {"sessionId=", nullptr, nullptr},
      {"sessionId= ; path=/", nullptr, nullptr},
      {"Secure", nullptr, nullptr},
      {"HttpOnly; sessionId=abc", nullptr, nullptr},
      {"=abc; path=/", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"bad=a\rb", nullptr, nullptr},
  };
  for (const SetCookieCase& c : cases) {
    const auto cookie = ParseSetCookie(c.header);
    if (!c.name) {
      EXPECT_FALSE(cookie) << c.header;
      continue;
    }
    ASSERT_TRUE(cookie) << c.header;
    EXPECT_EQ(cookie->name, c.name) << c.header;
    EXPECT_EQ(cookie->value, c.value) << c.header;
  }
}

}  // namespace
