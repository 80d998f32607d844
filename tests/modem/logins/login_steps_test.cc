/*
 * Tests two helpers shared by the logins. ModemWords turns a modem's text into a short detail:
 * whitespace squeezed, control bytes made spaces, the kept password hidden and the length cut at
 * 120 characters. NotADataAnswer decides from a data request's HTTP status whether reading stops,
 * and with which outcome.
 */
#include "modem/logins/login_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "scripted_fetcher.h"

namespace {

TEST(ModemWords, FitsTheModemsTextIntoADetail) {
  const BasicLogin login{"admin", "hunter2"};
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  ScriptedFetcher modem("http://127.0.0.1:8080", {});
  ModemSession session(modem, "http://127.0.0.1:8080", "", deadline, deadline);
  // KeepPassword gives the session the password ModemWords must hide.
  session.KeepPassword(login);
  const struct {
    std::string text;
    std::string words;
  } cases[] = {
      {"  Invalid   username\r\nor password.\t", "Invalid username or password."},
      {"a\x01\x7f"
       "b",
       "a b"},
      {"", ""},
      // Never the password, not even in part at the cut.
      {"wrong password hunter2", "wrong password (hidden)"},
      {std::string(118, 'x') + "hunter2", std::string(118, 'x') + "(h..."},
      {"hunter 2", "hunter 2"},
      {"password:\thunter2\r\n", "password: (hidden)"},
      {"password=hunter2&user=admin", "password=(hidden)&user=admin"},
      {std::string(200, 'x'), std::string(120, 'x') + "..."},
      // A cut never splits a character.
      {std::string(119, 'x') + "\xc3\xa9", std::string(119, 'x') + "..."},
  };
  // With 118 x's the password straddles the cut. It is hidden first, and the cut then falls inside
  // (hidden), leaving (h and no letter of the password. With 119 x's the cut falls before the
  // two-byte character rather than inside it.
  for (const auto& c : cases) EXPECT_EQ(ModemWords(c.text, session), c.words) << c.text;
  ModemSession without_password(modem, "http://127.0.0.1:8080", "", deadline, deadline);
  // An empty kept password hides nothing, so the text comes through as it was.
  without_password.KeepPassword({"admin", ""});
  EXPECT_EQ(ModemWords("hunter2", without_password), "hunter2");
}

TEST(NotADataAnswer, RedirectMeansLoggedOut) {
  const struct {
    int status;
    bool stops;
    LoginReading::Outcome outcome;
  } cases[] = {
      {200, false, LoginReading::Outcome::kNoResponse},
      {204, false, LoginReading::Outcome::kNoResponse},
      {302, true, LoginReading::Outcome::kRefused},
      {303, true, LoginReading::Outcome::kRefused},
      {404, true, LoginReading::Outcome::kUnexpected},
      {500, true, LoginReading::Outcome::kUnexpected},
  };
  // A 2xx status lets reading go on and leaves the outcome at kNoResponse. A redirect marks the
  // login refused, and any other status is unexpected.
  for (const auto& c : cases) {
    FetchResult fetch;
    fetch.responded = true;
    fetch.http_status = c.status;
    LoginReading reading;
    EXPECT_EQ(NotADataAnswer(fetch, "GET /x", reading), c.stops) << c.status;
    EXPECT_EQ(reading.outcome, c.outcome) << c.status;
  }
}

}  // namespace
