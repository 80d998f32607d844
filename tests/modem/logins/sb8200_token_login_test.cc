#include "modem/logins/sb8200_token_login.h"

#include <gtest/gtest.h>

#include "login_cases.h"
#include "page_files.h"

namespace {

using Outcome = LoginReading::Outcome;

const std::string kSessionCookie = std::string("sessionId=") + kCookieValue;

ScriptedStep LoginGet(ScriptedAnswer answer) {
  return {"GET",
          std::string("/cmconnectionstatus.html?login_") + kBasicCredentials,
          {{"Authorization", std::string("Basic ") + kBasicCredentials},
           {"X-Requested-With", "XMLHttpRequest"},
           // An old session cookie gets the login refused.
           {"Cookie", std::nullopt}},
          std::nullopt,
          std::move(answer)};
}

ScriptedStep DataGet(ScriptedAnswer answer) {
  return {"GET",
          std::string("/cmconnectionstatus.html?ct_") + kToken,
          {{"Cookie", kSessionCookie}, {"Authorization", std::nullopt}},
          std::nullopt,
          std::move(answer)};
}

TEST(Sb8200TokenLogin, LogsInWithTheTokenOnce) {
  const std::string data(PageBody("sb8200-token/cmconnectionstatus.html"));
  const std::string login_page(PageBody("sb8200-token/login.html"));
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(login_page.empty());
  const std::vector<std::string> token_answer = {"sessionId=", kSessionCookie + "; Secure"};
  const std::vector<LoginCase> cases = {
      {"token, then the data page",
       kHttpsOrigin,
       {LoginGet({200, std::string(kToken) + "\r\n", token_answer}), DataGet({200, data})},
       Outcome::kRead,
       "",
       {data},
       false,
       std::nullopt},
      {"answered with the data page",
       kHttpsOrigin,
       {LoginGet({200, data, {kSessionCookie}})},
       Outcome::kRead,
       "",
       {data},
       false,
       std::nullopt},
      {"refused with the login page",
       kHttpsOrigin,
       {LoginGet({200, login_page, {"sessionId="}})},
       Outcome::kRefused,
       "login page",
       {},
       false,
       std::nullopt},
      {"refused with 401",
       kHttpsOrigin,
       {LoginGet({401, "Unauthorized"})},
       Outcome::kRefused,
       "401",
       {},
       false,
       std::nullopt},
      // One login per run: an expired token is reported, not retried.
      {"expired token",
       kHttpsOrigin,
       {LoginGet({200, kToken, token_answer}), DataGet({200, login_page})},
       Outcome::kRefused,
       "expired token",
       {},
       false,
       std::nullopt},
      // Bodies that are no token never go into a URL.
      {"markup for a token",
       kHttpsOrigin,
       {LoginGet({200, "<html><body>busy</body></html>", token_answer})},
       Outcome::kUnexpected,
       "neither a token",
       {},
       false,
       std::nullopt},
      {"two words for a token",
       kHttpsOrigin,
       {LoginGet({200, "abc def", token_answer})},
       Outcome::kUnexpected,
       "neither a token",
       {},
       false,
       std::nullopt},
      {"two lines for a token",
       kHttpsOrigin,
       {LoginGet({200, "abc\ndef", token_answer})},
       Outcome::kUnexpected,
       "neither a token",
       {},
       false,
       std::nullopt},
      {"empty answer",
       kHttpsOrigin,
       {LoginGet({200, "", token_answer})},
       Outcome::kUnexpected,
       "neither a token",
       {},
       false,
       std::nullopt},
      {"login unanswered",
       kHttpsOrigin,
       {LoginGet({0})},
       Outcome::kNoResponse,
       "no answer",
       {},
       false,
       std::nullopt},
      {"data fetch runs out of time",
       kHttpsOrigin,
       {LoginGet({200, kToken, token_answer}), DataGet({0})},
       Outcome::kNoResponse,
       "no answer to GET /cmconnectionstatus.html?ct_...",
       {},
       false,
       std::nullopt},
      {"not the remembered certificate",
       kHttpsOrigin,
       {LoginGet({0, "", {}, "", std::string(64, 'f'), true})},
       Outcome::kCertificateRefused,
       "certificate",
       {},
       false,
       std::nullopt},
      // The password never goes over plain HTTP to this login.
      {"plain HTTP",
       kHttpOrigin,
       {},
       Outcome::kUnexpected,
       "only over HTTPS",
       {},
       false,
       std::nullopt},
  };
  for (const LoginCase& c : cases) {
    RunLoginCase(Sb8200TokenLogin(), Sb8200TokenLogin().read, c, {{"sessionId", "stale1"}});
  }
}

}  // namespace
