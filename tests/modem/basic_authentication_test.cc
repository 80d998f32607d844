#include "modem/basic_authentication.h"

#include <gtest/gtest.h>

namespace {

TEST(BasicAuthenticationTest, AuthorizationValueJoinsUserAndPasswordWithAColon) {
  EXPECT_EQ(BasicAuthorizationValue({"admin", "password"}), "Basic YWRtaW46cGFzc3dvcmQ=");
  // A colon in the password stays: only the first one separates.
  EXPECT_EQ(BasicAuthorizationValue({"admin", "a:b"}), "Basic YWRtaW46YTpi");
  EXPECT_EQ(BasicAuthorizationValue({"", ""}), "Basic Og==");
}

TEST(BasicAuthenticationTest, TellsABasicChallengeFromOthers) {
  const struct {
    const char* value;
    bool basic;
  } cases[] = {
      {"Basic realm=\"CM600\"", true},
      {"basic realm=modem", true},
      {"BASIC", true},
      {" Basic\r\n", true},
      {"  Basic   realm=\"x\"", true},
      {"Digest realm=\"x\", nonce=\"abc\", Basic realm=\"x\"", true},
      {"Bearer, Basic realm=\"x\"", true},
      {"Digest realm=\"x\", qop=\"auth\"", false},
      {"Bearer realm=\"Basic\"", false},
      {"Digest realm=\"a, Basic b\"", false},
      {"Digest realm=\"a\\\", Basic\"", false},
      {"Basically realm=x", false},
      {"realm=Basic", false},
      {"basic=1", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(OffersBasicAuthentication(c.value), c.basic);
  }
}

}  // namespace
