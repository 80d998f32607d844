/*
 * Tests ModemSession, the layer between a login and its fetcher. It keeps cookies from answers and
 * sends them back, switches to the logout deadline after StartLogout, and pins the first TLS
 * certificate seen. It also redacts the password and kept secrets from the modem's words, and logs
 * requests without queries or cookie values. Each ScriptedFetcher lists the exact requests
 * expected, so a wrong header, body or order fails its script.
 */
#include "modem/logins/modem_session.h"

#include <gtest/gtest.h>

#include <chrono>

#include "scripted_fetcher.h"

namespace {

// The two deadlines differ so a test can tell which one each request was sent with.
const Deadline kDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
const Deadline kLogoutDeadline = kDeadline + std::chrono::seconds(3);

std::string Text(const ByteBuffer& body) { return std::string(body.begin(), body.end()); }

TEST(ModemSession, CarriesTheCookiesItWasSet) {
  // The first answer's empty sessionId value and bare Secure store nothing, and credential's path
  // attribute is dropped, so the POST carries only credential=c1. The POST's answer then replaces
  // it with c2 and adds other.
  ScriptedFetcher modem(
      "http://127.0.0.1:8080",
      {{"GET",
        "/",
        {{"Cookie", std::nullopt}},
        std::nullopt,
        {200, "login page", {"sessionId=", "Secure", "credential=c1; path=/cgi-bin/"}}},
       {"POST",
        "/cgi-bin/login?x=1",
        {{"Cookie", "credential=c1"}, {"Content-Type", "application/x-www-form-urlencoded"}},
        "a=b",
        {200, "Url:/cgi-bin/status", {"other=o1", "credential=c2"}}},
       // An empty value sent later leaves the cookie held.
       {"GET",
        "/cgi-bin/status",
        {{"Cookie", "credential=c2; other=o1"}},
        std::nullopt,
        {200, "tables", {"credential=; Max-Age=0"}}},
       {"GET", "/logout", {{"Cookie", "credential=c2; other=o1"}}, std::nullopt, {200, ""}}});
  ModemSession session(modem, "http://127.0.0.1:8080", "", kDeadline, kLogoutDeadline);
  ByteBuffer body;
  session.Get("/", body);
  EXPECT_EQ(Text(body), "login page");
  // The empty sessionId value was never stored, so Cookie returns null for it.
  EXPECT_EQ(session.Cookie("sessionId"), nullptr);
  body.clear();
  session.Post("/cgi-bin/login?x=1", "application/x-www-form-urlencoded", "a=b", body);
  body.clear();
  session.Get("/cgi-bin/status", body);
  ASSERT_NE(session.Cookie("credential"), nullptr);
  EXPECT_EQ(*session.Cookie("credential"), "c2");
  // From here on requests take the logout deadline: request 3 gets kLogoutDeadline while request 2
  // had kDeadline.
  session.StartLogout();
  session.Get("/logout", body);
  modem.ExpectScriptDone();

  EXPECT_EQ(modem.deadlines()[2], kDeadline);
  EXPECT_EQ(modem.deadlines()[3], kLogoutDeadline);
  EXPECT_FALSE(session.https());
  // The log names the requests, never a query or a cookie value.
  ASSERT_EQ(session.requests().size(), 4u);
  EXPECT_EQ(session.requests()[1].method, "POST");
  // The query x=1 becomes ?... in both the logged path and the final URL.
  EXPECT_EQ(session.requests()[1].path, "/cgi-bin/login?...");
  EXPECT_EQ(session.requests()[1].fetch.final_url, "http://127.0.0.1:8080/cgi-bin/login?...");
  // Only the names of the cookies the POST's answer set are logged, never their values.
  EXPECT_EQ(session.requests()[1].fetch.set_cookies,
            (std::vector<std::string>{"other", "credential"}));
}

TEST(ModemSession, DroppedCookieIsNotSent) {
  ScriptedFetcher modem("https://127.0.0.1:8443",
                        {{"GET", "/a", {}, std::nullopt, {200, "", {"sessionId=s1", "b=2"}}},
                         {"GET", "/b", {{"Cookie", "b=2"}}, std::nullopt, {200, ""}}});
  ModemSession session(modem, "https://127.0.0.1:8443", "", kDeadline, kLogoutDeadline);
  ByteBuffer body;
  session.Get("/a", body);
  // DropCookie removes sessionId, so the next request must carry only b=2.
  session.DropCookie("sessionId");
  session.Get("/b", body);
  modem.ExpectScriptDone();
  // An https origin makes https() true.
  EXPECT_TRUE(session.https());
}

// The first certificate seen holds for the run; a refused one is reported.
TEST(ModemSession, PinsTheCertificate) {
  const std::string first(64, 'a');
  const std::string other(64, 'b');
  // The first answer presents certificate first. The second request goes out pinned to it, and the
  // scripted modem refuses it with a different certificate.
  ScriptedFetcher modem("https://127.0.0.1:8443",
                        {{"GET", "/a", {}, std::nullopt, {200, "", {}, "", first}},
                         {"GET", "/b", {}, std::nullopt, {0, "", {}, "", other, true}}});
  ModemSession session(modem, "https://127.0.0.1:8443", "", kDeadline, kLogoutDeadline);
  ByteBuffer body;
  session.Get("/a", body);
  EXPECT_EQ(session.certificate(), first);
  EXPECT_FALSE(session.certificate_refused());
  session.Get("/b", body);
  // With an empty stored pin, nothing is pinned until a certificate has been seen.
  EXPECT_EQ(modem.requests()[0].pinned_certificate, "");
  EXPECT_EQ(modem.requests()[1].pinned_certificate, first);
  // After the refusal the session reports the certificate the modem offered and flags it as
  // refused.
  EXPECT_EQ(session.certificate(), other);
  EXPECT_TRUE(session.certificate_refused());
}

TEST(ModemSession, SendsTheStoredPin) {
  const std::string pin(64, 'c');
  ScriptedFetcher modem("https://127.0.0.1:8443",
                        {{"GET", "/a", {}, std::nullopt, {200, "", {}, "", pin}}});
  // A pin given to the constructor is sent from the very first request.
  ModemSession session(modem, "https://127.0.0.1:8443", pin, kDeadline, kLogoutDeadline);
  ByteBuffer body;
  session.Get("/a", body);
  EXPECT_EQ(modem.requests()[0].pinned_certificate, pin);
}

// What a modem may echo of a login, by the login that sent it: every form
// is taken out of the modem's words, the words around it kept.
TEST(ModemSession, RedactsEveryFormOfWhatTheLoginSent) {
  // The space, ! and ~ in this password make each encoding differ, so each case checks a distinct
  // form.
  const BasicLogin login{"admin", "S3cret!pass word~"};
  const struct {
    const char* what;
    // Kept by the login itself besides the password (KeepSecret); "" none.
    std::string sent;
    std::string echoed;
  } cases[] = {
      {"raw", "", "S3cret!pass word~"},
      {"form-encoded, + for a space", "", "S3cret%21pass+word%7E"},
      {"percent-encoded, %20 for a space", "", "S3cret%21pass%20word%7E"},
      {"hex in lower case", "", "S3cret%21pass+word%7e"},
      {"encodeURIComponent", "", "S3cret!pass%20word~"},
      {"escape()", "", "S3cret%21pass%20word%7E"},
      {"base64", "", "UzNjcmV0IXBhc3Mgd29yZH4="},
      {"MB7621: base64 of escape()", "", "UzNjcmV0JTIxcGFzcyUyMHdvcmQlN0U="},
      {"MB7621: that form-encoded", "", "UzNjcmV0JTIxcGFzcyUyMHdvcmQlN0U%3D"},
      {"SB8200 and HTTP Basic: base64 of user:password", "", "YWNwzJ85ZbOknbM6KIOje6Wen98pPC1="},
      {"CM2000: the whole form body", "loginName=admin&loginPassword=S3cret%21pass+word%7E",
       "loginName=admin&loginPassword=S3cret%21pass+word%7E"},
      {"SB6190 packed build: its arguments",
       "dXNlcm5hbWU9YWRtaW46cGFzc3dvcmQ9UzNjcmV0IXBhc3MlMjB3b3Jkfg==",
       "dXNlcm5hbWU9YWRtaW46cGFzc3dvcmQ9UzNjcmV0IXBhc3MlMjB3b3Jkfg%3D%3D"},
      {"HNAP: the private key", "82C1B063834F9BD59C958C7CD9C2D74F393024750ADCA2E89EA8FA2451933069",
       "82C1B063834F9BD59C958C7CD9C2D74F393024750ADCA2E89EA8FA2451933069"},
      {"HNAP: the login password", "AB19EFFA3A0E70ACA6F2CC55E8AAD4C2",
       "AB19EFFA3A0E70ACA6F2CC55E8AAD4C2"},
  };
  ScriptedFetcher modem("http://127.0.0.1:8080", {});
  for (const auto& c : cases) {
    // A fresh session per case keeps one case's kept secret from hiding another case's echo.
    ModemSession session(modem, "http://127.0.0.1:8080", "", kDeadline, kLogoutDeadline);
    session.KeepPassword(login);
    session.KeepSecret(c.sent);
    // Only the echoed form becomes (hidden); the brackets and words around it stay.
    EXPECT_EQ(session.Redacted("Error: [" + c.echoed + "] refused"), "Error: [(hidden)] refused")
        << c.what;
  }
  // Nothing kept: the modem's words as they are.
  ModemSession session(modem, "http://127.0.0.1:8080", "", kDeadline, kLogoutDeadline);
  // An empty password and no kept secret leave nothing to redact.
  session.KeepPassword({"admin", ""});
  EXPECT_EQ(session.Redacted("S3cret!pass word~"), "S3cret!pass word~");
}

// A redirect or an error that echoes the login is logged without it.
TEST(ModemSession, LogsNoSecretOfTheModemsAnswer) {
  ScriptedFetcher modem("http://127.0.0.1:8080",
                        {{"POST",
                          "/goform/login",
                          {},
                          std::nullopt,
                          {302, "", {"pw=hunter2; path=/"}, "/error/hunter2/again"}}});
  ModemSession session(modem, "http://127.0.0.1:8080", "", kDeadline, kLogoutDeadline);
  session.KeepPassword({"admin", "hunter2"});
  ByteBuffer body;
  // The answer echoes the password in both a Set-Cookie and the Location. The logged location
  // keeps the path around it, with (hidden) in its place.
  session.Post("/goform/login", "application/x-www-form-urlencoded", "pw=hunter2", body);
  ASSERT_EQ(session.requests().size(), 1u);
  EXPECT_EQ(session.requests()[0].fetch.location, "/error/(hidden)/again");
}

}  // namespace
