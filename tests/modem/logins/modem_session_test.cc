#include "modem/logins/modem_session.h"

#include <gtest/gtest.h>

#include <chrono>

#include "scripted_fetcher.h"

namespace {

const Deadline kDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
const Deadline kLogoutDeadline = kDeadline + std::chrono::seconds(3);

std::string Text(const ByteBuffer& body) { return std::string(body.begin(), body.end()); }

TEST(ModemSession, CarriesTheCookiesItWasSet) {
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
  EXPECT_EQ(session.Cookie("sessionId"), nullptr);
  body.clear();
  session.Post("/cgi-bin/login?x=1", "application/x-www-form-urlencoded", "a=b", body);
  body.clear();
  session.Get("/cgi-bin/status", body);
  ASSERT_NE(session.Cookie("credential"), nullptr);
  EXPECT_EQ(*session.Cookie("credential"), "c2");
  session.StartLogout();
  session.Get("/logout", body);
  modem.ExpectScriptDone();

  EXPECT_EQ(modem.deadlines()[2], kDeadline);
  EXPECT_EQ(modem.deadlines()[3], kLogoutDeadline);
  EXPECT_FALSE(session.https());
  // The log names the requests, never a query or a cookie value.
  ASSERT_EQ(session.requests().size(), 4u);
  EXPECT_EQ(session.requests()[1].method, "POST");
  EXPECT_EQ(session.requests()[1].path, "/cgi-bin/login?...");
  EXPECT_EQ(session.requests()[1].fetch.final_url, "http://127.0.0.1:8080/cgi-bin/login?...");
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
  session.DropCookie("sessionId");
  session.Get("/b", body);
  modem.ExpectScriptDone();
  EXPECT_TRUE(session.https());
}

// The first certificate seen holds for the run; a refused one is reported.
TEST(ModemSession, PinsTheCertificate) {
  const std::string first(64, 'a');
  const std::string other(64, 'b');
  ScriptedFetcher modem("https://127.0.0.1:8443",
                        {{"GET", "/a", {}, std::nullopt, {200, "", {}, "", first}},
                         {"GET", "/b", {}, std::nullopt, {0, "", {}, "", other, true}}});
  ModemSession session(modem, "https://127.0.0.1:8443", "", kDeadline, kLogoutDeadline);
  ByteBuffer body;
  session.Get("/a", body);
  EXPECT_EQ(session.certificate(), first);
  EXPECT_FALSE(session.certificate_refused());
  session.Get("/b", body);
  EXPECT_EQ(modem.requests()[0].pinned_certificate, "");
  EXPECT_EQ(modem.requests()[1].pinned_certificate, first);
  EXPECT_EQ(session.certificate(), other);
  EXPECT_TRUE(session.certificate_refused());
}

TEST(ModemSession, SendsTheStoredPin) {
  const std::string pin(64, 'c');
  ScriptedFetcher modem("https://127.0.0.1:8443",
                        {{"GET", "/a", {}, std::nullopt, {200, "", {}, "", pin}}});
  ModemSession session(modem, "https://127.0.0.1:8443", pin, kDeadline, kLogoutDeadline);
  ByteBuffer body;
  session.Get("/a", body);
  EXPECT_EQ(modem.requests()[0].pinned_certificate, pin);
}

}  // namespace
