/*
 * Runs the login through scripted exchanges: a form POST of the user name and encoded password, a
 * GET of the data page, then a GET of the logout page. The shared runner checks each case's
 * outcome, detail and bodies, and whether the logout was answered. It also checks which requests
 * used the logout deadline, and that no secret reaches the detail or the request log.
 */
#include "modem/logins/mb7621_login.h"

#include <gtest/gtest.h>

#include "login_cases.h"
#include "page_files.h"

namespace {

using Outcome = LoginReading::Outcome;

// The password is taken in its encoded form from the shared table, so the scripted step matches
// the body byte for byte.
const std::string kLoginBody = std::string("loginUsername=admin&loginPassword=") + kMb7621Password;

// Each helper fixes a step's method, path, headers and body, so only the modem's answer varies
// between cases.
ScriptedStep LoginPost(ScriptedAnswer answer) {
  return {"POST", "/goform/login", {{"Content-Type", kFormType}}, kLoginBody, std::move(answer)};
}

ScriptedStep DataGet(ScriptedAnswer answer) {
  return {"GET", "/MotoConnection.asp", {}, std::nullopt, std::move(answer)};
}

ScriptedStep LogoutGet(ScriptedAnswer answer) {
  return {"GET", "/logout.asp", {}, std::nullopt, std::move(answer)};
}

// In every case the logout GET is made, even after a refusal, a failed data page or an unanswered
// login. Only an unanswered logout leaves logged_out false.
TEST(Mb7621Login, LogsInReadsAndAlwaysLogsOut) {
  const std::string data(PageBody("mb7621/MotoConnection.asp"));
  const std::string login_page(PageBody("mb7621/login.asp"));
  const std::string logout_page(PageBody("mb7621/logout.asp"));
  // Stops the test if a saved page is missing, since the cases compare bodies against these
  // strings.
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(login_page.empty());
  // The last field is the index of the first request under the logout deadline. That is 2 when the
  // logout is the third request, and 1 when the login POST got no answer and the data GET is
  // skipped.
  RunLoginCases(Mb7621Login(),
                {
                    {"logged in",
                     kHttpOrigin,
                     {LoginPost({302, "", {}, "/login.asp"}), DataGet({200, data}),
                      LogoutGet({200, logout_page})},
                     Outcome::kRead,
                     "",
                     {data},
                     true,
                     2},
                    // The modem sets no cookie; one it sets anyway is kept.
                    {"a cookie set anyway",
                     kHttpOrigin,
                     {LoginPost({302, "", {"SID=" + std::string(kCookieValue)}, "/MotoHome.asp"}),
                      {"GET",
                       "/MotoConnection.asp",
                       {{"Cookie", "SID=" + std::string(kCookieValue)}},
                       std::nullopt,
                       {200, data}},
                      LogoutGet({200, logout_page})},
                     Outcome::kRead,
                     "",
                     {data},
                     true,
                     2},
                    // A wrong password, or another client's login since ours: the
                    // data page is the login page.
                    {"refused",
                     kHttpOrigin,
                     {LoginPost({302, "", {}, "/login.asp"}), DataGet({200, login_page}),
                      LogoutGet({200, logout_page})},
                     Outcome::kRefused,
                     "another login took the modem's one session",
                     {},
                     true,
                     2},
                    {"data page redirects to the login",
                     kHttpOrigin,
                     {LoginPost({302, "", {}, "/login.asp"}), DataGet({302, "", {}, "/login.asp"}),
                      LogoutGet({200, logout_page})},
                     Outcome::kRefused,
                     "HTTP 302",
                     {},
                     true,
                     2},
                    {"data page fails",
                     kHttpOrigin,
                     {LoginPost({302}), DataGet({500, "Internal Server Error"}), LogoutGet({200})},
                     Outcome::kUnexpected,
                     "HTTP 500",
                     {},
                     true,
                     2},
                    {"data fetch runs out of time",
                     kHttpOrigin,
                     {LoginPost({302}), DataGet({0}), LogoutGet({200, logout_page})},
                     Outcome::kNoResponse,
                     "no answer to GET /MotoConnection.asp",
                     {},
                     true,
                     2},
                    // The login may have arrived even so: its session is released.
                    {"login runs out of time",
                     kHttpOrigin,
                     {LoginPost({0}), LogoutGet({200, logout_page})},
                     Outcome::kNoResponse,
                     "no answer to POST /goform/login",
                     {},
                     true,
                     1},
                    {"logout unanswered",
                     kHttpOrigin,
                     {LoginPost({302}), DataGet({200, data}), LogoutGet({0})},
                     Outcome::kRead,
                     "",
                     {data},
                     false,
                     2},
                });
}

}  // namespace
