// A table of one login's exchanges with a scripted modem, and the checks
// every exchange must pass whatever the modem answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "modem/logins/page_login.h"
#include "scripted_fetcher.h"

const BasicLogin kLogin{"admin", "S3cr3t p\xc3\xa4&s>~"};
// kLogin's password in a form body, as the MB7621 sends it (escaped, base64,
// form-encoded), and base64("admin:" password) as the SB8200 sends it.
constexpr char kFormPassword[] = "S3cr3t+p%C3%A4%26s%3E%7E";
constexpr char kMb7621Password[] = "UzNjcjN0JTIwcCVFNCUyNnMlM0UlN0U%3D";
constexpr char kBasicCredentials[] = "YWRtaW46UzNjcjN0IHDDpCZzPn4=";
// The SB6190 packed build's "arguments": base64 of the URI-encoded pair.
constexpr char kPackedArguments[] =
    "dXNlcm5hbWU9YWRtaW46cGFzc3dvcmQ9UzNjcjN0JTIwcCVDMyVBNCZzJTNFfg%3D%3D";
// What the scripted modems hand out: derived from the login, never shown.
constexpr char kToken[] = "T0kenAbc123xyz456QRS";
constexpr char kCookieValue[] = "c00kieVal7";

constexpr char kHttpOrigin[] = "http://127.0.0.1:8080";
constexpr char kHttpsOrigin[] = "https://127.0.0.1:8443";
constexpr char kFormType[] = "application/x-www-form-urlencoded";

inline Deadline TestDeadline() {
  static const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
  return deadline;
}
inline Deadline TestLogoutDeadline() { return TestDeadline() + std::chrono::seconds(5); }

struct LoginCase {
  const char* name;
  const char* origin;
  std::vector<ScriptedStep> steps;
  LoginReading::Outcome outcome;
  // Part of the detail; "" when any will do.
  const char* detail_part;
  // The data bodies when read.
  std::vector<std::string_view> bodies;
  bool logged_out;
  // The first request made with the time kept for the logout; none when
  // the login has no logout (or gives up before it).
  std::optional<std::size_t> logout_from;
};

using LoginRead = LoginReading (*)(ModemSession&, const BasicLogin&);

inline bool HoldsSecret(std::string_view text) {
  for (const std::string_view secret :
       {std::string_view(kLogin.password), std::string_view(kFormPassword),
        std::string_view(kMb7621Password), std::string_view("UzNjcjN0JTIwcCVFNCUyNnMlM0UlN0U="),
        std::string_view(kBasicCredentials), std::string_view(kToken),
        std::string_view(kPackedArguments).substr(0, 60), std::string_view(kCookieValue)}) {
    if (text.find(secret) != std::string_view::npos) return true;
  }
  return false;
}

// Whether |request| carries the password in any form.
inline bool CarriesPassword(const HttpRequest& request) {
  std::string all = request.url + "\n" + request.body;
  for (const auto& header : request.headers) all += "\n" + header.first + ": " + header.second;
  for (const std::string_view form :
       {std::string_view(kLogin.password), std::string_view(kFormPassword),
        std::string_view(kMb7621Password), std::string_view(kBasicCredentials),
        std::string_view(kPackedArguments).substr(0, 60)}) {
    if (all.find(form) != std::string::npos) return true;
  }
  return false;
}

inline void RunLoginCase(const PageLogin& login, LoginRead read, const LoginCase& c,
                         std::vector<std::pair<std::string, std::string>> cookies = {}) {
  SCOPED_TRACE(c.name);
  ScriptedFetcher modem(c.origin, c.steps);
  ModemSession session(modem, c.origin, "", TestDeadline(), TestLogoutDeadline());
  for (const auto& [name, value] : cookies) session.SetCookie(name, value);
  const LoginReading reading = read(session, kLogin);
  modem.ExpectScriptDone();

  EXPECT_EQ(reading.outcome, c.outcome) << reading.detail;
  EXPECT_NE(reading.detail.find(c.detail_part), std::string::npos) << reading.detail;
  if (c.outcome == LoginReading::Outcome::kRead) {
    ASSERT_EQ(reading.bodies.size(), c.bodies.size());
    for (std::size_t i = 0; i < c.bodies.size(); ++i) EXPECT_EQ(reading.bodies[i], c.bodies[i]);
  } else {
    EXPECT_TRUE(reading.bodies.empty());
  }
  EXPECT_EQ(reading.logged_out, c.logged_out);

  for (std::size_t i = 0; i < modem.deadlines().size(); ++i) {
    const bool logout = c.logout_from && i >= *c.logout_from;
    EXPECT_EQ(modem.deadlines()[i], logout ? TestLogoutDeadline() : TestDeadline())
        << "request " << i + 1;
  }

  // One login attempt: the password goes out in one request at most, and
  // never in the clear to a login spoken only over HTTPS.
  std::size_t carrying = 0;
  for (const HttpRequest& request : modem.requests()) {
    if (!CarriesPassword(request)) continue;
    ++carrying;
    if (login.https_only) {
      EXPECT_EQ(request.url.rfind("https://", 0), 0u) << request.url;
    }
  }
  EXPECT_LE(carrying, 1u);

  EXPECT_FALSE(HoldsSecret(reading.detail)) << reading.detail;
  for (const SessionRequest& logged : session.requests()) {
    std::string all = logged.method + " " + logged.path + " " + logged.fetch.final_url + " " +
                      logged.fetch.location + " " + logged.fetch.error;
    for (const std::string& cookie : logged.fetch.set_cookies) all += " " + cookie;
    EXPECT_FALSE(HoldsSecret(all)) << all;
  }
}

inline void RunLoginCases(const PageLogin& login, const std::vector<LoginCase>& cases) {
  for (const LoginCase& c : cases) RunLoginCase(login, login.read, c);
}
