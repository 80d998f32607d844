/*
 * Tests the Basic login helpers. It covers the Authorization value built from a user and password,
 * the search for a Basic scheme in a challenge header, and the Cookie value made from Set-Cookie
 * headers. It also covers SendKeepingChallengeCookies, which repeats a request once with the
 * cookies of a 401 Basic challenge and keeps only the final answer's body after what the buffer
 * already held.
 */
#include "modem/basic_authentication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/fetch.h"

namespace {

TEST(BasicAuthenticationTest, AuthorizationValueJoinsUserAndPasswordWithAColon) {
  EXPECT_EQ(BasicAuthorizationValue({"admin", "password"}), "Basic YWRtaW46cGFzc3dvcmQ=");
  // A colon in the password stays: only the first one separates.
  EXPECT_EQ(BasicAuthorizationValue({"admin", "a:b"}), "Basic YWRtaW46YTpi");
  // An empty user and password still give a value: the encoded colon alone.
  EXPECT_EQ(BasicAuthorizationValue({"", ""}), "Basic Og==");
}

// A Basic scheme counts case-insensitively, after spaces, and as any member of a comma-separated
// list. The word does not count inside a quoted parameter (even past an escaped quote), as the
// prefix of a longer token, or as a parameter name or value.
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

TEST(BasicAuthenticationTest, CookiesGoBackAsTheirNamesAndValues) {
  // Attributes after the first ';' are dropped and names and values are trimmed. Entries lacking a
  // name or a value are left out, and the rest are joined with "; ". No headers give "".
  EXPECT_EQ(CookiesToSendBack({"XSRF_TOKEN=1a2b; Path=/", " uid = 7 ;HttpOnly", "Secure; HttpOnly",
                               "empty=; Path=/", "=novalue"}),
            "XSRF_TOKEN=1a2b; uid=7");
  EXPECT_EQ(CookiesToSendBack({}), "");
}

// A 401 that sets a cookie (the C7000v2's XSRF_TOKEN) is asked once more,
// with the cookie; every other answer is the answer.
TEST(BasicAuthenticationTest, TheCookieOfAChallengeGoesBackOnce) {
  const auto answer = [](int status, bool basic, std::vector<std::string> cookies) {
    FetchResult fetch;
    fetch.responded = true;
    fetch.http_status = status;
    fetch.asks_for_basic_login = basic;
    fetch.set_cookies = std::move(cookies);
    return fetch;
  };
  const struct {
    const char* name;
    std::vector<FetchResult> answers;
    std::vector<std::string> cookies_sent;
  } cases[] = {
      {"read at once", {answer(200, false, {"XSRF_TOKEN=a"})}, {""}},
      {"refused without a cookie", {answer(401, true, {})}, {""}},
      {"a 401 that is no challenge", {answer(401, false, {"XSRF_TOKEN=a"})}, {""}},
      {"the cookie of the challenge",
       {answer(401, true, {"XSRF_TOKEN=a; Path=/"}), answer(200, false, {})},
       {"", "XSRF_TOKEN=a"}},
      {"refused again: no third request",
       {answer(401, true, {"XSRF_TOKEN=a"}), answer(401, true, {"XSRF_TOKEN=b"})},
       {"", "XSRF_TOKEN=a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> sent;
    // The buffer starts with 'x' and each request appends "body N". The expected "xbody N" for the
    // last request shows that earlier bodies are removed and the prior content is kept.
    ByteBuffer buffer = {'x'};
    const FetchResult result = SendKeepingChallengeCookies(buffer, [&](const std::string& cookies) {
      const std::string body = "body " + std::to_string(sent.size());
      buffer.insert(buffer.end(), body.begin(), body.end());
      sent.push_back(cookies);
      // Answers are taken in request order. The expected cookie lists show that a second request
      // follows only a 401 Basic challenge that set a cookie, and that a third never happens.
      return c.answers[sent.size() - 1];
    });
    EXPECT_EQ(sent, c.cookies_sent);
    EXPECT_EQ(result.http_status, c.answers.back().http_status);
    // Only the answer's body follows what the buffer held.
    const std::string last = "xbody " + std::to_string(sent.size() - 1);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), last);
  }
}

}  // namespace
