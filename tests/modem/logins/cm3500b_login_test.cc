/*
 * Runs Cm3500bLogin through scripted HTTPS exchanges and checks the outcome, message, pages read
 * and requests made. The login first GETs the status page with no cookie, and only when the login
 * page comes back does it POST the credentials. It then GETs the status page and the logout page
 * with the cookie that POST set. Each step helper fixes the method, path, Cookie header and body
 * the login must send, and RunLoginCases plays the table of cases.
 */
#include "modem/logins/cm3500b_login.h"

#include <gtest/gtest.h>

#include "login_cases.h"
#include "page_files.h"

namespace {

using Outcome = LoginReading::Outcome;

// The Set-Cookie answer adds "; path=/" after this pair, but later requests must send only the
// name=value pair.
const std::string kCredential = std::string("credential=") + kCookieValue;

ScriptedStep LoginPost(ScriptedAnswer answer) {
  return {"POST",
          "/cgi-bin/login_cgi",
          {{"Content-Type", kFormType}},
          std::string("username=admin&password=") + kFormPassword,
          std::move(answer)};
}

ScriptedStep DataGet(std::optional<std::string> cookie, ScriptedAnswer answer) {
  // A std::nullopt cookie scripts a request with no Cookie header, as in the refused case where
  // the POST set no cookie.
  return {"GET", "/cgi-bin/status_cgi", {{"Cookie", cookie}}, std::nullopt, std::move(answer)};
}

// Asked without credentials first.
ScriptedStep FirstGet(ScriptedAnswer answer) {
  return {
      "GET", "/cgi-bin/status_cgi", {{"Cookie", std::nullopt}}, std::nullopt, std::move(answer)};
}

ScriptedStep LogoutGet(std::optional<std::string> cookie, ScriptedAnswer answer) {
  return {"GET", "/cgi-bin/logout_cgi", {{"Cookie", cookie}}, std::nullopt, std::move(answer)};
}

TEST(Cm3500bLogin, LogsInOverHttpsAndLogsOut) {
  const std::string data(PageBody("cm3500b/cgi-bin/status_cgi"));
  const std::string login_page(PageBody("cm3500b/login.html"));
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(login_page.empty());
  // Every answer in the good case carries this same certificate. The certificate case adds a sixth
  // answer field set to true, and the login must stop at kCertificateRefused after that single
  // request.
  const std::string certificate(64, 'a');
  // The plain HTTP case scripts no step, so the login must refuse before sending anything. A first
  // GET that already returns the status tables is read directly, with no login or logout. A status
  // page with neither tables nor login form is kUnexpected, yet the logout still goes out with the
  // cookie.
  RunLoginCases(
      Cm3500bLogin(),
      {
          {"logged in",
           kHttpsOrigin,
           {FirstGet({200, login_page, {}, "", certificate}),
            LoginPost({200, "", {kCredential + "; path=/"}, "", certificate}),
            DataGet(kCredential, {200, data, {}, "", certificate}),
            LogoutGet(kCredential, {200, login_page, {}, "", certificate})},
           Outcome::kRead,
           "",
           {data},
           true,
           3},
          {"refused",
           kHttpsOrigin,
           {FirstGet({200, login_page}), LoginPost({200, login_page}),
            DataGet(std::nullopt, {200, login_page}), LogoutGet(std::nullopt, {200, login_page})},
           Outcome::kRefused,
           "still the login page",
           {},
           true,
           3},
          {"status page without its tables",
           kHttpsOrigin,
           {FirstGet({200, login_page}), LoginPost({200, "", {kCredential}}),
            DataGet(kCredential, {200, "<html>busy</html>"}), LogoutGet(kCredential, {200})},
           Outcome::kUnexpected,
           "neither its tables nor the login form",
           {},
           true,
           3},
          {"data fetch runs out of time",
           kHttpsOrigin,
           {FirstGet({200, login_page}), LoginPost({200, "", {kCredential}}),
            DataGet(kCredential, {0}), LogoutGet(kCredential, {200})},
           Outcome::kNoResponse,
           "no answer to GET /cgi-bin/status_cgi",
           {},
           true,
           3},
          {"not the remembered certificate",
           kHttpsOrigin,
           {FirstGet({0, "", {}, "", certificate, true})},
           Outcome::kCertificateRefused,
           "certificate",
           {},
           false,
           std::nullopt},
          {"no login asked for",
           kHttpsOrigin,
           {FirstGet({200, data})},
           Outcome::kRead,
           "",
           {data},
           false,
           std::nullopt},
          {"plain HTTP",
           kHttpOrigin,
           {},
           Outcome::kUnexpected,
           "only over HTTPS",
           {},
           false,
           std::nullopt},
      });
}

}  // namespace
