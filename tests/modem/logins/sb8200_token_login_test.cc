#include "modem/logins/sb8200_token_login.h"

#include <gtest/gtest.h>

#include "login_cases.h"
#include "modem/tables/html_table.h"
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

// The data page asked without credentials first: its login page tells the
// build.
ScriptedStep LoginPageGet(ScriptedAnswer answer) {
  return {"GET",
          "/cmconnectionstatus.html",
          {{"Authorization", std::nullopt}, {"Cookie", "sessionId=stale1"}},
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
       {LoginPageGet({200, login_page, {"sessionId="}}),
        LoginGet({200, std::string(kToken) + "\r\n", token_answer}), DataGet({200, data})},
       Outcome::kRead,
       "",
       {data},
       false,
       std::nullopt},
      {"answered with the data page",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}), LoginGet({200, data, {kSessionCookie}})},
       Outcome::kRead,
       "",
       {data},
       false,
       std::nullopt},
      {"refused with the login page",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}),
        LoginGet({200, login_page, {"sessionId="}})},
       Outcome::kRefused,
       "login page",
       {},
       false,
       std::nullopt},
      {"refused with 401",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}), LoginGet({401, "Unauthorized"})},
       Outcome::kRefused,
       "401",
       {},
       false,
       std::nullopt},
      // One login per run: an expired token is reported, not retried.
      {"expired token",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}), LoginGet({200, kToken, token_answer}),
        DataGet({200, login_page})},
       Outcome::kRefused,
       "expired token",
       {},
       false,
       std::nullopt},
      // Bodies that are no token never go into a URL.
      {"markup for a token",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}),
        LoginGet({200, "<html><body>busy</body></html>", token_answer})},
       Outcome::kUnexpected,
       "neither a token",
       {},
       false,
       std::nullopt},
      {"two words for a token",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}), LoginGet({200, "abc def", token_answer})},
       Outcome::kUnexpected,
       "neither a token",
       {},
       false,
       std::nullopt},
      {"two lines for a token",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}), LoginGet({200, "abc\ndef", token_answer})},
       Outcome::kUnexpected,
       "neither a token",
       {},
       false,
       std::nullopt},
      {"empty answer",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}), LoginGet({200, "", token_answer})},
       Outcome::kUnexpected,
       "neither a token",
       {},
       false,
       std::nullopt},
      {"login unanswered",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}), LoginGet({0})},
       Outcome::kNoResponse,
       "no answer",
       {},
       false,
       std::nullopt},
      {"data fetch runs out of time",
       kHttpsOrigin,
       {LoginPageGet({200, login_page, {"sessionId="}}), LoginGet({200, kToken, token_answer}),
        DataGet({0})},
       Outcome::kNoResponse,
       "no answer to GET /cmconnectionstatus.html?ct_...",
       {},
       false,
       std::nullopt},
      // Checked before the password goes out.
      {"not the remembered certificate",
       kHttpsOrigin,
       {LoginPageGet({0, "", {}, "", std::string(64, 'f'), true})},
       Outcome::kCertificateRefused,
       "certificate",
       {},
       false,
       std::nullopt},
      {"no login asked for",
       kHttpsOrigin,
       {LoginPageGet({200, data})},
       Outcome::kRead,
       "",
       {data},
       false,
       std::nullopt},
      {"modem unanswered",
       kHttpsOrigin,
       {LoginPageGet({0})},
       Outcome::kNoResponse,
       "no answer to GET /cmconnectionstatus.html",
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

// Build (b): the bare login URL, the token kept as the credential cookie, the
// data at its plain path, and a logout.
const char kCookieBuildLoginPage[] =
    "<html><head><title>Login</title><script>\n"
    "function login(u, p) { var t = btoa(u + ':' + p);\n"
    "  $.get('/cmconnectionstatus.html?' + t, function (r) {\n"
    "    createCookie(\"credential\", r, 1); location = '/cmconnectionstatus.html'; }); }\n"
    "</script></head><body><span id=\"thisModelNumberIs\">SB8200</span></body></html>\n";

ScriptedStep CookieBuildLoginGet(ScriptedAnswer answer) {
  return {"GET",
          std::string("/cmconnectionstatus.html?") + kBasicCredentials,
          {{"Authorization", std::string("Basic ") + kBasicCredentials}, {"Cookie", std::nullopt}},
          std::nullopt,
          std::move(answer)};
}

ScriptedStep CookieBuildDataGet(ScriptedAnswer answer) {
  return {"GET",
          "/cmconnectionstatus.html",
          {{"Cookie", std::string("credential=") + kToken}, {"Authorization", std::nullopt}},
          std::nullopt,
          std::move(answer)};
}

ScriptedStep LogoutGet(ScriptedAnswer answer) {
  return {"GET", "/logout.html", {}, std::nullopt, std::move(answer)};
}

TEST(Sb8200TokenLogin, CookieBuildLogsOut) {
  const std::string data(PageBody("sb8200-token/cmconnectionstatus.html"));
  const std::string login_page = kCookieBuildLoginPage;
  EXPECT_TRUE(Sb8200TokenLogin().is_login_page("/cmconnectionstatus.html",
                                               ReadHtmlTables(login_page), login_page));
  const ScriptedStep login_page_get{
      "GET", "/cmconnectionstatus.html", {}, std::nullopt, {200, login_page, {"sessionId="}}};
  RunLoginCases(Sb8200TokenLogin(),
                {
                    {"logged in",
                     kHttpsOrigin,
                     {login_page_get, CookieBuildLoginGet({200, std::string(kToken) + "\n"}),
                      CookieBuildDataGet({200, data}), LogoutGet({200})},
                     Outcome::kRead,
                     "",
                     {data},
                     true,
                     3},
                    {"refused",
                     kHttpsOrigin,
                     {login_page_get, CookieBuildLoginGet({200, login_page}), LogoutGet({200})},
                     Outcome::kRefused,
                     "login page",
                     {},
                     true,
                     2},
                    {"token that is no token",
                     kHttpsOrigin,
                     {login_page_get, CookieBuildLoginGet({200, "a b; c=d"}), LogoutGet({200})},
                     Outcome::kUnexpected,
                     "neither a token",
                     {},
                     true,
                     2},
                    {"data fetch runs out of time",
                     kHttpsOrigin,
                     {login_page_get, CookieBuildLoginGet({200, kToken}), CookieBuildDataGet({0}),
                      LogoutGet({0})},
                     Outcome::kNoResponse,
                     "no answer to GET /cmconnectionstatus.html with the token",
                     {},
                     false,
                     3},
                });
}

}  // namespace
