/*
 * Drives Cm2000Login through scripted modem exchanges and checks each outcome, its message, the
 * pages read and the requests sent. A good login takes five requests in a fixed order: it GETs the
 * login form, POSTs the credentials to the form's action, GETs the status page, GETs the logout
 * page and then POSTs the logout form. Each helper below builds one expected request as method,
 * path, headers, body and the scripted answer. RunLoginCases plays a table of such scripts against
 * the login, and the second test replays the good path by hand to inspect the logout body.
 */
#include "modem/logins/cm2000_login.h"

#include <gtest/gtest.h>

#include "login_cases.h"
#include "page_files.h"

namespace {

using Outcome = LoginReading::Outcome;

// The login's body must match this byte for byte, and kFormPassword is appended as it stands, so
// the test relies on it encoding to itself.
const std::string kLoginBody = std::string("loginName=admin&loginPassword=") + kFormPassword;

ScriptedStep FormGet(ScriptedAnswer answer) {
  return {"GET", "/Login.htm", {}, std::nullopt, std::move(answer)};
}

ScriptedStep LoginPost(ScriptedAnswer answer) {
  // This path and id match the action attribute of the saved login form; the cases below rewrite
  // that attribute to test where the login is willing to post.
  return {"POST",
          "/goform/Login?id=1234567",
          {{"Content-Type", kFormType}},
          kLoginBody,
          std::move(answer)};
}

ScriptedStep DataGet(ScriptedAnswer answer) {
  return {"GET", "/DocsisStatus.htm", {}, std::nullopt, std::move(answer)};
}

ScriptedStep LogoutPageGet(ScriptedAnswer answer) {
  return {"GET", "/Logout.htm", {}, std::nullopt, std::move(answer)};
}

ScriptedStep LogoutPost(ScriptedAnswer answer) {
  // The body is std::nullopt here although the real logout body carries the clock and the script
  // still completes, so no body is checked for this step; LogoutSendsTheTime checks it instead.
  return {"POST",
          "/goform/logout?id=1234567",
          {{"Content-Type", kFormType}},
          std::nullopt,
          std::move(answer)};
}

// Swaps only the first occurrence of from. A missing pattern fails the test with the pattern as
// its message and returns the text unchanged, so a changed page file shows up here rather than as
// a puzzling case failure.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Cm2000Login, PostsToTheFormsActionAndLogsOut) {
  const std::string form(PageBody("cm2000/Login.htm"));
  const std::string data(PageBody("cm2000/DocsisStatus.htm"));
  const std::string redirect(PageBody("cm2000/redirect.html"));
  const std::string logout_page(PageBody("cm2000/Logout.htm"));
  ASSERT_FALSE(form.empty());
  ASSERT_FALSE(data.empty());
  // Flipping unAuth to '1' makes the logout page report no session, and the refused case scripts
  // no LogoutPost after it, so none may be sent.
  const std::string logged_out_page = Replaced(logout_page, "unAuth = '0'", "unAuth = '1'");
  const std::string action = "action=\"/goform/Login?id=1234567\"";
  // A status of 0 scripts no answer, which surfaces as kNoResponse naming the request. Once the
  // login POST is accepted, the logout still runs when the data GET goes unanswered. A logout page
  // that goes unanswered still leaves the read data as kRead. Forms with absolute, scheme-relative
  // or relative actions stop after the first GET.
  RunLoginCases(
      Cm2000Login(),
      {
          {"logged in",
           kHttpOrigin,
           {FormGet({200, form}), LoginPost({302, "", {}, "/DocsisStatus.htm"}),
            DataGet({200, data}), LogoutPageGet({200, logout_page}), LogoutPost({200})},
           Outcome::kRead,
           "",
           {data},
           true,
           3},
          {"refused",
           kHttpOrigin,
           {FormGet({200, form}), LoginPost({302, "", {}, "/ErrorMsg.htm"}),
            DataGet({200, redirect}), LogoutPageGet({200, logged_out_page})},
           Outcome::kRefused,
           "not the data page",
           {},
           true,
           3},
          {"data fetch runs out of time",
           kHttpOrigin,
           {FormGet({200, form}), LoginPost({302}), DataGet({0}), LogoutPageGet({200, logout_page}),
            LogoutPost({200})},
           Outcome::kNoResponse,
           "no answer to GET /DocsisStatus.htm",
           {},
           true,
           3},
          {"logout page unanswered",
           kHttpOrigin,
           {FormGet({200, form}), LoginPost({302}), DataGet({200, data}), LogoutPageGet({0})},
           Outcome::kRead,
           "",
           {data},
           false,
           3},
          // The form must post to the modem's own pages: nothing is sent
          // elsewhere, and nothing at all before the form is found.
          {"form posting to another host",
           kHttpOrigin,
           {FormGet({200, Replaced(form, action, "action=\"http://192.0.2.7/goform/Login\"")})},
           Outcome::kUnexpected,
           "does not post to a path of the modem's own",
           {},
           false,
           std::nullopt},
          {"form posting to a scheme-relative address",
           kHttpOrigin,
           {FormGet({200, Replaced(form, action, "action=\"//192.0.2.7/goform/Login\"")})},
           Outcome::kUnexpected,
           "does not post to a path of the modem's own",
           {},
           false,
           std::nullopt},
          {"form with a relative action",
           kHttpOrigin,
           {FormGet({200, Replaced(form, action, "action=\"goform/Login?id=1\"")})},
           Outcome::kUnexpected,
           "does not post to a path of the modem's own",
           {},
           false,
           std::nullopt},
          {"no form",
           kHttpOrigin,
           {FormGet({200, redirect})},
           Outcome::kUnexpected,
           "no login form",
           {},
           false,
           std::nullopt},
          {"form unanswered",
           kHttpOrigin,
           {FormGet({0})},
           Outcome::kNoResponse,
           "no answer to GET /Login.htm",
           {},
           false,
           std::nullopt},
      });
}

// The logout form carries the clock in milliseconds.
TEST(Cm2000Login, LogoutSendsTheTime) {
  const std::string form(PageBody("cm2000/Login.htm"));
  const std::string data(PageBody("cm2000/DocsisStatus.htm"));
  ScriptedFetcher modem(
      kHttpOrigin,
      {FormGet({200, form}), LoginPost({302}), DataGet({200, data}),
       LogoutPageGet({200, std::string(PageBody("cm2000/Logout.htm"))}), LogoutPost({200})});
  ModemSession session(modem, kHttpOrigin, "", TestDeadline(), TestLogoutDeadline());
  // The outcome is not checked; only the requests recorded by the fetcher matter here.
  Cm2000Login().read(session, kLogin);
  modem.ExpectScriptDone();
  ASSERT_EQ(modem.requests().size(), 5u);
  // Index 4 is the fifth request, the logout POST.
  const std::string& body = modem.requests()[4].body;
  // rfind starting at position 0 can only match at the first byte, so this is a prefix test.
  ASSERT_EQ(body.rfind("nowTime=", 0), 0u) << body;
  // "nowTime=" is eight characters, so the number starts at offset 8; stoll stops at the first
  // non-digit, which the last check rules out.
  const long long ms = std::stoll(body.substr(8));
  EXPECT_GT(ms, 1600000000000LL) << body;  // milliseconds, not seconds
  // npos from offset 8 means only digits follow the prefix: no sign, fraction or further field.
  EXPECT_EQ(body.find_first_not_of("0123456789", 8), std::string::npos) << body;
}

}  // namespace
