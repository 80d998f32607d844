// A family behind a login of its own, through ReadFamily: when it logs in,
// where, and what stops it, over a fake login and a fake modem.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "modem/logins/page_login.h"
#include "run/read_family.h"

namespace {

using Outcome = FamilyReading::Outcome;

const char kHost[] = "127.0.0.1:8080";
const BasicLogin kLogin = {"admin", "s3cret"};
const std::string kPin(64, 'a');
const std::string kOther(64, 'b');

Deadline Later() { return std::chrono::steady_clock::now() + std::chrono::seconds(10); }

std::string_view Text(const ByteBuffer& body) {
  return {reinterpret_cast<const char*>(body.data()), body.size()};
}

// Answers every plain GET with |plain| (none: no response) and every
// exchange with the data page, presenting |certificate| over HTTPS.
class LoginModem : public Fetcher {
 public:
  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline) override {
    plain.push_back(url);
    FetchResult result;
    if (plain_body.empty()) {
      result.error = "Empty reply from server";
      return result;
    }
    result.responded = result.whole = true;
    result.http_status = plain_location.empty() ? 200 : 301;
    result.location = plain_location;
    result.final_url = plain_final_url.empty() ? url : plain_final_url;
    buffer.insert(buffer.end(), plain_body.begin(), plain_body.end());
    return result;
  }

  FetchResult Exchange(const HttpRequest& request, ByteBuffer& buffer, Deadline) override {
    exchanged.push_back(request.url);
    FetchResult result;
    result.final_url = request.url;
    if (request.url.rfind("https://", 0) == 0) {
      result.certificate_sha256 = certificate;
      if (!request.pinned_certificate.empty() && request.pinned_certificate != certificate) {
        result.certificate_refused = true;
        result.error = "certificate refused";
        return result;
      }
    }
    result.responded = result.whole = true;
    result.http_status = 200;
    const bool at_login_page =
        request.url.size() >= 6 && request.url.compare(request.url.size() - 6, 6, "/login") == 0;
    const std::string& body = at_login_page ? login_page : data_body;
    buffer.insert(buffer.end(), body.begin(), body.end());
    return result;
  }

  std::string plain_body;
  // What every exchange answers.
  std::string data_body = "DATA-PAGE";
  // A redirect answered instead, not followed; or where one, followed, ended.
  std::string plain_location;
  std::string plain_final_url;
  std::string certificate = kPin;
  // What its login path answers over an exchange.
  std::string login_page = "LOGIN-PAGE";
  std::vector<std::string> plain;
  std::vector<std::string> exchanged;
};

// What the fake login does with its one request.
LoginReading::Outcome g_outcome = LoginReading::Outcome::kRead;

LoginReading FakeRead(ModemSession& session, const BasicLogin&) {
  LoginReading reading;
  ByteBuffer body;
  const FetchResult fetch = session.Get("/status", body);
  if (fetch.certificate_refused) {
    reading.outcome = LoginReading::Outcome::kCertificateRefused;
    return reading;
  }
  reading.outcome = g_outcome;
  reading.detail = g_outcome == LoginReading::Outcome::kLockedOut ? "for 5 minutes" : "";
  if (g_outcome == LoginReading::Outcome::kRead) reading.bodies.push_back(std::string(Text(body)));
  reading.logged_out = true;
  return reading;
}

bool IsFakeLoginPage(std::string_view, const HtmlPage&, std::string_view body) {
  return body.find("LOGIN-PAGE") != std::string_view::npos;
}

bool IsFakeDataPage(std::string_view, const HtmlPage&, std::string_view body) {
  return body.find("DATA-PAGE") != std::string_view::npos;
}

std::optional<FamilyPages> ReadFake(const std::vector<std::string_view>& bodies) {
  if (bodies.size() != 1 || bodies[0] != "DATA-PAGE") return std::nullopt;
  return FamilyPages();
}

Family FakeFamily(const PageLogin& login) {
  Family family{"fake", {"FAKE1"}, {"/status"}, false, IsFakeDataPage, ReadFake};
  family.login = &login;
  return family;
}

TEST(ReadFamilyLoginTest, LogsInWhereTheLoginPageSaysAndNeverSendsAPasswordOverHttpToAnHttpsLogin) {
  const struct {
    const char* name;
    bool https_only;
    const char* plain_answer;  // "" none
    const char* redirect;      // the plain answer is a redirect there ("" none)
    const char* ended_at;      // the plain answer came after redirects to there ("" none)
    std::string origin;        // known from an earlier run
    const BasicLogin* login;
    Outcome outcome;
    // Where the login page was asked for, without credentials, before the
    // login: an origin not seen to hold the login page this run ("" none).
    const char* recognised_at;
    const char* logged_in_at;  // "" none
    int plain_requests;
    const char* login_page = "LOGIN-PAGE";  // what the login path answers
  } cases[] = {
      {"its login page over HTTP", false, "LOGIN-PAGE", "", "", "", &kLogin, Outcome::kRead, "",
       "http://127.0.0.1:8080/status", 1},
      {"no password: nothing sent", false, "LOGIN-PAGE", "", "", "", nullptr,
       Outcome::kLoginRefused, "", "", 1},
      {"its data page: no login", false, "DATA-PAGE", "", "", "", &kLogin, Outcome::kRead, "", "",
       1},
      {"an HTTPS login's page seen over HTTP moves to HTTPS", true, "LOGIN-PAGE", "", "", "",
       &kLogin, Outcome::kRead, "https://127.0.0.1:8080/login", "https://127.0.0.1:8080/status", 1},
      {"no answer over HTTP: HTTPS on the same port", true, "", "", "", "", &kLogin, Outcome::kRead,
       "https://127.0.0.1:8080/login", "https://127.0.0.1:8080/status", 1},
      {"an origin known: its login page, then the login", true, "LOGIN-PAGE", "", "",
       "https://127.0.0.1:8080", &kLogin, Outcome::kRead, "https://127.0.0.1:8080/login",
       "https://127.0.0.1:8080/status", 0},
      {"an origin known, another modem there now: nothing sent", true, "LOGIN-PAGE", "", "",
       "https://127.0.0.1:8080", &kLogin, Outcome::kNotItsPage, "https://127.0.0.1:8080/login", "",
       0, "ANOTHER-MODEM"},
      {"an origin known, no password: recognised all the same", true, "LOGIN-PAGE", "", "",
       "https://127.0.0.1:8080", nullptr, Outcome::kLoginRefused, "https://127.0.0.1:8080/login",
       "", 0},
      {"an origin kept on another port is not used", true, "", "", "", "https://127.0.0.1:8443",
       &kLogin, Outcome::kRead, "https://127.0.0.1:8080/login", "https://127.0.0.1:8080/status", 0},
      {"an origin kept on another host is not used", false, "", "", "", "http://127.0.0.2:8080",
       &kLogin, Outcome::kRead, "http://127.0.0.1:8080/status", "http://127.0.0.1:8080/status", 0},
      {"an HTTP origin kept for an HTTPS login is not used", true, "", "", "",
       "http://127.0.0.1:8080", &kLogin, Outcome::kRead, "https://127.0.0.1:8080/login",
       "https://127.0.0.1:8080/status", 0},
      {"a redirect to HTTPS on the modem", true, "x", "https://127.0.0.1:8080/", "", "", &kLogin,
       Outcome::kRead, "https://127.0.0.1:8080/login", "https://127.0.0.1:8080/status", 1},
      {"a redirect to HTTPS on another host: nothing sent there", true, "x", "https://192.0.2.7/",
       "", "", &kLogin, Outcome::kUnreadable, "", "", 1},
      {"a redirect to HTTPS on another port: nothing sent there", true, "x",
       "https://127.0.0.1:8443/", "", "", &kLogin, Outcome::kUnreadable, "", "", 1},
      {"a redirect to HTTPS behind a user: nothing sent there", true, "x",
       "https://127.0.0.1:8080@127.0.0.2/", "", "", &kLogin, Outcome::kUnreadable, "", "", 1},
      {"its login page after redirects to another host: the modem's own origin", false,
       "LOGIN-PAGE", "", "http://192.0.2.7/login", "", &kLogin, Outcome::kRead, "",
       "http://127.0.0.1:8080/status", 1},
      {"its login page behind a user naming the modem: the modem's own origin", false, "LOGIN-PAGE",
       "", "http://127.0.0.1:8080@127.0.0.2/login", "", &kLogin, Outcome::kRead, "",
       "http://127.0.0.1:8080/status", 1},
      {"its login page on another port: the modem's own origin", false, "LOGIN-PAGE", "",
       "http://127.0.0.1:8081/login", "", &kLogin, Outcome::kRead, "",
       "http://127.0.0.1:8080/status", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_outcome = LoginReading::Outcome::kRead;
    const PageLogin login{"fake", c.https_only, "/login", IsFakeLoginPage, FakeRead};
    const Family family = FakeFamily(login);
    LoginModem modem;
    modem.plain_body = c.plain_answer;
    modem.plain_location = c.redirect;
    modem.plain_final_url = c.ended_at;
    modem.login_page = c.login_page;
    const FamilyReading reading =
        ReadFamily(modem, kHost, family, c.login, Later(), {}, LoginAccess{c.origin, ""});
    EXPECT_EQ(reading.outcome, c.outcome);
    EXPECT_EQ(static_cast<int>(modem.plain.size()), c.plain_requests);
    std::vector<std::string> exchanged;
    if (!std::string(c.recognised_at).empty()) exchanged.push_back(c.recognised_at);
    if (!std::string(c.logged_in_at).empty()) exchanged.push_back(c.logged_in_at);
    EXPECT_EQ(modem.exchanged, exchanged);
    EXPECT_EQ(reading.sent_login, !std::string(c.logged_in_at).empty());
    if (!std::string(c.logged_in_at).empty()) {
      // The reports name the data request.
      EXPECT_EQ(reading.url, c.logged_in_at);
      EXPECT_TRUE(reading.behind_login);
      EXPECT_TRUE(reading.logged_out);
    }
    if (c.login == nullptr) {
      EXPECT_EQ(reading.login_problem, kLoginNeededText);
    }
  }
}

TEST(ReadFamilyLoginTest, WhatStopsALoginIsSaidWithWhatToDo) {
  const struct {
    const char* name;
    LoginReading::Outcome login_outcome;
    std::string presented;
    Outcome outcome;
    std::string problem;
  } cases[] = {
      {"refused", LoginReading::Outcome::kRefused, kPin, Outcome::kLoginRefused,
       "login refused: check MODEMPROBE_PASSWORD"},
      {"locked out", LoginReading::Outcome::kLockedOut, kPin, Outcome::kLockedOut,
       "login locked out: for 5 minutes"},
      {"another certificate", LoginReading::Outcome::kRead, kOther, Outcome::kCertificateRefused,
       CertificateChangedText(kPin, kOther)},
      {"no answer", LoginReading::Outcome::kNoResponse, kPin, Outcome::kNoResponse, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_outcome = c.login_outcome;
    const PageLogin login{"fake", true, "/login", IsFakeLoginPage, FakeRead};
    const Family family = FakeFamily(login);
    LoginModem modem;
    modem.certificate = c.presented;
    const FamilyReading reading = ReadFamily(modem, kHost, family, &kLogin, Later(), {},
                                             LoginAccess{"https://127.0.0.1:8443", kPin});
    EXPECT_EQ(reading.outcome, c.outcome);
    EXPECT_EQ(reading.login_problem, c.problem);
    EXPECT_EQ(reading.login_problem.find("s3cret"), std::string::npos);
  }
  // The text names both certificates and the way to accept the new one.
  const std::string text = CertificateChangedText(kPin, kOther);
  EXPECT_NE(text.find(kPin), std::string::npos);
  EXPECT_NE(text.find("MODEMPROBE_ACCEPT_CERT=" + kOther), std::string::npos);
  EXPECT_EQ(text.find(';'), std::string::npos) << "a status line holds no ';'";
}

// A login that takes the modem's words for its detail, and a data page whose
// channel text is the modem's too: both echo the password, encoded.
LoginReading EchoingRead(ModemSession& session, const BasicLogin&) {
  LoginReading reading;
  ByteBuffer body;
  session.Get("/status", body);
  reading.outcome = g_outcome;
  reading.detail = std::string(Text(body));
  if (g_outcome == LoginReading::Outcome::kRead) reading.bodies.push_back(reading.detail);
  return reading;
}

std::optional<FamilyPages> ReadEcho(const std::vector<std::string_view>& bodies) {
  FamilyPages pages;
  DownstreamChannel channel;
  channel.modulation = std::string(bodies.at(0));
  pages.downstream.channels.push_back(channel);
  return pages;
}

TEST(ReadFamilyLoginTest, NoFormOfThePasswordInWhatTheModemWrote) {
  const BasicLogin login = {"admin", "S3cret!pass word"};
  const char* const echoes[] = {"S3cret!pass word", "S3cret%21pass+word", "S3cret%21pass%20word",
                                "S3cret!pass%20word", "UzNjcmV0IXBhc3Mgd29yZA=="};
  for (const LoginReading::Outcome outcome :
       {LoginReading::Outcome::kLockedOut, LoginReading::Outcome::kRead}) {
    for (const char* echo : echoes) {
      SCOPED_TRACE(echo);
      g_outcome = outcome;
      const PageLogin page_login{"fake", false, "/login", IsFakeLoginPage, EchoingRead};
      Family family{"fake", {"FAKE1"}, {"/status"}, false, IsFakeDataPage, ReadEcho};
      family.login = &page_login;
      LoginModem modem;
      modem.data_body = std::string("DATA-PAGE password=") + echo;
      const FamilyReading reading = ReadFamily(modem, kHost, family, &login, Later(), {},
                                               LoginAccess{"http://127.0.0.1:8080", ""});
      if (outcome == LoginReading::Outcome::kLockedOut) {
        EXPECT_EQ(reading.login_problem, "login locked out: DATA-PAGE password=(hidden)");
      } else {
        ASSERT_EQ(reading.outcome, Outcome::kRead);
        ASSERT_EQ(reading.channels.downstream.channels.size(), 1u);
        EXPECT_EQ(reading.channels.downstream.channels[0].modulation,
                  "DATA-PAGE password=(hidden)");
      }
      EXPECT_EQ(reading.login_detail, "DATA-PAGE password=(hidden)");
    }
  }
}

// What a run keeps of what a login learnt (the HNAP model set and HMAC).
TEST(ReadFamilyLoginTest, KeepsTheLoginHintUnlessTheLoginWasRefused) {
  const struct {
    const char* name;
    Outcome outcome;
    const char* learnt;
    const char* remembered;
    const char* kept;
  } cases[] = {
      {"read: what it learnt", Outcome::kRead, "s3x sha256", "s3x md5", "s3x sha256"},
      {"read, nothing to learn", Outcome::kRead, "", "", ""},
      {"refused: forgotten", Outcome::kLoginRefused, "s3x md5", "s3x md5", ""},
      {"no answer: the one remembered", Outcome::kNoResponse, "", "s3x md5", "s3x md5"},
      {"locked out: the one remembered", Outcome::kLockedOut, "s3x md5", "s3x md5", "s3x md5"},
      {"unreadable: the one remembered", Outcome::kUnreadable, "", "mb86xx md5", "mb86xx md5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyReading reading;
    reading.outcome = c.outcome;
    reading.login_hint = c.learnt;
    EXPECT_EQ(LoginHintToKeep(reading, c.remembered), c.kept);
  }
}

TEST(HttpsOriginAfterTest, ARedirectToTheModemsOwnHttpsOriginOnly) {
  FetchResult redirect;
  redirect.responded = true;
  redirect.http_status = 301;
  redirect.location = "https://127.0.0.1:8080/Login.html";
  FetchResult elsewhere = redirect;
  elsewhere.location = "https://192.0.2.7/Login.html";
  FetchResult other_port = redirect;
  other_port.location = "https://127.0.0.1:8443/Login.html";
  FetchResult behind_user = redirect;
  behind_user.location = "https://127.0.0.1:8080@127.0.0.2/Login.html";
  FetchResult silent;
  FetchResult answered;
  answered.responded = true;
  answered.http_status = 404;
  const struct {
    const char* name;
    std::vector<const FetchResult*> fetches;
    const char* origin;
  } cases[] = {
      {"a redirect to HTTPS", {&answered, &redirect}, "https://127.0.0.1:8080"},
      {"a redirect to another host", {&elsewhere}, ""},
      {"a redirect to another port", {&other_port}, ""},
      {"a redirect behind a user", {&behind_user}, ""},
      {"no answer at all: nothing more asked", {&silent, &silent}, ""},
      {"an answer over HTTP", {&silent, &answered}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HttpsOriginAfter(c.fetches, kHost), c.origin);
  }
}

}  // namespace
