#include "modem/logins/login_steps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModemWords, FitsTheModemsTextIntoADetail) {
  const BasicLogin login{"admin", "hunter2"};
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
      {"wrong password hunter2", ""},
      {std::string(118, 'x') + "hunter2", ""},
      {"hunter 2", "hunter 2"},
      {std::string(200, 'x'), std::string(120, 'x') + "..."},
      // A cut never splits a character.
      {std::string(119, 'x') + "\xc3\xa9", std::string(119, 'x') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(ModemWords(c.text, login), c.words) << c.text;
  EXPECT_EQ(ModemWords("hunter2", {"admin", ""}), "hunter2");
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
