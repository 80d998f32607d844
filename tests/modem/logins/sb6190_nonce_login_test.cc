#include "modem/logins/sb6190_nonce_login.h"

#include <gtest/gtest.h>

#include <cstring>

#include "login_cases.h"
#include "page_files.h"

namespace {

using Outcome = LoginReading::Outcome;

constexpr char kNonce[] = "04213377";
const std::string kCredential = std::string("credential=") + kCookieValue;

LoginReading ExchangeWithFixedNonce(ModemSession& session, const BasicLogin& login) {
  return Sb6190NonceExchange(session, login, kNonce);
}

ScriptedStep LoginPost(ScriptedAnswer answer) {
  return {"POST",
          "/cgi-bin/adv_pwd_cgi",
          {{"Content-Type", kFormType}, {"X-Requested-With", "XMLHttpRequest"}},
          std::string("username=admin&password=") + kFormPassword + "&ar_nonce=" + kNonce,
          std::move(answer)};
}

// The login page first: its inputs tell the packed build.
ScriptedStep LoginPageGet(ScriptedAnswer answer) {
  return {"GET", "/cgi-bin/adv_pwd_cgi", {}, std::nullopt, std::move(answer)};
}

ScriptedStep DataGet(ScriptedAnswer answer) {
  return {"GET", "/cgi-bin/status", {{"Cookie", kCredential}}, std::nullopt, std::move(answer)};
}

// The nonce is the logout's whole body.
ScriptedStep LogoutPost(std::optional<std::string> cookie, ScriptedAnswer answer) {
  return {"POST", "/cgi-bin/logout", {{"Cookie", cookie}}, kNonce, std::move(answer)};
}

// The fixture's form with the packed build's inputs.
std::string PackedLoginPage(std::string page) {
  for (const char* input :
       {"<input type=\"text\" id=\"username\" name=\"username\" value=\"admin\">",
        "<input type=\"password\" id=\"password\" name=\"password\" value=\"\">"}) {
    const std::size_t at = page.find(input);
    EXPECT_NE(at, std::string::npos) << input;
    if (at != std::string::npos)
      page.replace(at, std::strlen(input), "<input type=\"text\" id=\"user\">");
  }
  return page + "<form><input type=\"hidden\" name=\"arguments\" value=\"\"></form>";
}

TEST(Sb6190NonceLogin, LogsInWithTheNonceAndLogsOutWithIt) {
  const std::string data(PageBody("sb6190-nonce/cgi-bin/status"));
  const std::string login_page(PageBody("sb6190-nonce/login.html"));
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(login_page.empty());
  const std::vector<LoginCase> cases = {
      {"logged in",
       kHttpOrigin,
       {LoginPageGet({200, login_page}),
        LoginPost({200, "Url:/cgi-bin/status", {kCredential + ";"}}), DataGet({200, data}),
        LogoutPost(kCredential, {200, ""})},
       Outcome::kRead,
       "",
       {data},
       true,
       3},
      // Whatever path follows Url:, the status page is fetched.
      {"another path after Url:",
       kHttpOrigin,
       {LoginPageGet({200, login_page}), LoginPost({200, "Url:/cgi-bin/home\n", {kCredential}}),
        DataGet({200, data}), LogoutPost(kCredential, {200, ""})},
       Outcome::kRead,
       "",
       {data},
       true,
       3},
      {"refused",
       kHttpOrigin,
       {LoginPageGet({200, login_page}),
        LoginPost({200, "Error:  Invalid   username or\npassword. "}),
        LogoutPost(std::nullopt, {200, ""})},
       Outcome::kRefused,
       "the modem refused the login: Invalid username or password.",
       {},
       true,
       2},
      // The modem's words are shown, without anything the login sent.
      {"refusal echoing the password",
       kHttpOrigin,
       {LoginPageGet({200, login_page}),
        LoginPost({200, std::string("Error: wrong password ") + kLogin.password}),
        LogoutPost(std::nullopt, {200, ""})},
       Outcome::kRefused,
       "the modem refused the login: wrong password (hidden)",
       {},
       true,
       2},
      {"refusal echoing the form body",
       kHttpOrigin,
       {LoginPageGet({200, login_page}),
        LoginPost({200, std::string("Error: bad form username=admin&password=") + kFormPassword +
                            "&ar_nonce=" + kNonce}),
        LogoutPost(std::nullopt, {200, ""})},
       Outcome::kRefused,
       "the modem refused the login: bad form (hidden)",
       {},
       true,
       2},
      {"refusal echoing the password as encodeURIComponent writes it, hex in lower case",
       kHttpOrigin,
       {LoginPageGet({200, login_page}),
        LoginPost({200, "Error: password=S3cr3t%20p%c3%a4%26s%3e~ refused"}),
        LogoutPost(std::nullopt, {200, ""})},
       Outcome::kRefused,
       "the modem refused the login: password=(hidden) refused",
       {},
       true,
       2},
      {"status page still the login page",
       kHttpOrigin,
       {LoginPageGet({200, login_page}), LoginPost({200, "Url:/cgi-bin/status", {kCredential}}),
        DataGet({200, login_page}), LogoutPost(kCredential, {200, ""})},
       Outcome::kRefused,
       "still the login page",
       {},
       true,
       3},
      {"neither Url: nor Error:",
       kHttpOrigin,
       {LoginPageGet({200, login_page}), LoginPost({200, login_page}),
        LogoutPost(std::nullopt, {200, ""})},
       Outcome::kUnexpected,
       "neither Url: nor Error:",
       {},
       true,
       2},
      {"data fetch runs out of time",
       kHttpOrigin,
       {LoginPageGet({200, login_page}), LoginPost({200, "Url:/cgi-bin/status", {kCredential}}),
        DataGet({0}), LogoutPost(kCredential, {200, ""})},
       Outcome::kNoResponse,
       "no answer to GET /cgi-bin/status",
       {},
       true,
       3},
      {"login runs out of time",
       kHttpOrigin,
       {LoginPageGet({200, login_page}), LoginPost({0}), LogoutPost(std::nullopt, {0})},
       Outcome::kNoResponse,
       "no answer to POST /cgi-bin/adv_pwd_cgi",
       {},
       false,
       2},
      {"login page unanswered",
       kHttpOrigin,
       {LoginPageGet({0})},
       Outcome::kNoResponse,
       "no answer to GET /cgi-bin/adv_pwd_cgi",
       {},
       false,
       std::nullopt},
      // Reported on one build: user and password packed into "arguments".
      {"packed form",
       kHttpOrigin,
       {LoginPageGet({200, PackedLoginPage(login_page)}),
        {"POST",
         "/cgi-bin/adv_pwd_cgi",
         {{"Content-Type", kFormType}, {"X-Requested-With", "XMLHttpRequest"}},
         std::string("arguments=") + kPackedArguments + "&ar_nonce=" + kNonce,
         {200, "Url:/cgi-bin/status", {kCredential}}},
        DataGet({200, data}),
        LogoutPost(kCredential, {200, ""})},
       Outcome::kRead,
       "",
       {data},
       true,
       3},
  };
  for (const LoginCase& c : cases) RunLoginCase(Sb6190NonceLogin(), ExchangeWithFixedNonce, c);
  const LoginCase& refused = cases[3];
  ScriptedFetcher modem(kHttpOrigin, refused.steps);
  ModemSession session(modem, kHttpOrigin, "", TestDeadline(), TestLogoutDeadline());
  EXPECT_EQ(Sb6190NonceExchange(session, kLogin, kNonce).detail,
            "the modem refused the login: wrong password (hidden)");
}

bool IsNonce(std::string_view text) {
  if (text.size() != 8) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The run's own nonce: 8 digits, sent back by the logout.
TEST(Sb6190NonceLogin, LogsOutWithTheNonceItLoggedInWith) {
  ScriptedFetcher modem(kHttpOrigin, {{"GET", "/cgi-bin/adv_pwd_cgi", {}, std::nullopt, {200}},
                                      {"POST",
                                       "/cgi-bin/adv_pwd_cgi",
                                       {},
                                       std::nullopt,
                                       {200, "Url:/cgi-bin/status", {kCredential}}},
                                      {"GET", "/cgi-bin/status", {}, std::nullopt, {200, "x"}},
                                      {"POST", "/cgi-bin/logout", {}, std::nullopt, {200}}});
  ModemSession session(modem, kHttpOrigin, "", TestDeadline(), TestLogoutDeadline());
  Sb6190NonceLogin().read(session, kLogin);
  modem.ExpectScriptDone();
  ASSERT_EQ(modem.requests().size(), 4u);
  const std::string& login_body = modem.requests()[1].body;
  const std::size_t nonce_at = login_body.find("&ar_nonce=");
  ASSERT_NE(nonce_at, std::string::npos) << login_body;
  const std::string nonce = login_body.substr(nonce_at + 10);
  EXPECT_TRUE(IsNonce(nonce)) << nonce;
  EXPECT_EQ(modem.requests()[3].body, nonce);

  bool differ = false;
  for (int i = 0; i < 4 && !differ; ++i) {
    const std::string a = NewLoginNonce();
    EXPECT_TRUE(IsNonce(a)) << a;
    differ = a != NewLoginNonce();
  }
  EXPECT_TRUE(differ) << "the nonce does not change";
}

}  // namespace
