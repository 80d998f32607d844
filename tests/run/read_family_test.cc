/*
 * Tests ReadFamily against a FakeModem by checking the outcome it reports, whether it sent the
 * login, how many requests it made and the URL it read. Each test sets the fake up first: serving
 * a family's page with or without a password, fixing answers per path, cutting bodies short or
 * staying silent. It then calls ReadFamily with a family from FindFamily, an optional login, a
 * deadline ten seconds out, and either no pages or the pages DetectFamily already fetched. The
 * last test checks that pages from detection are reused, so a new request goes out only when a
 * challenge needs the login.
 */
#include "run/read_family.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "modem/families/families.h"
#include "tests/run/fake_modem.h"

namespace {

using Outcome = FamilyReading::Outcome;

const char kHost[] = "127.0.0.1:8080";
// Both logins share a user; only this password matches the "s3cret" the served pages ask for.
const BasicLogin kRightLogin = {"admin", "s3cret"};
const BasicLogin kWrongLogin = {"admin", "guess"};

// A deadline far enough off that timing plays no part in the outcomes checked here.
Deadline Later() { return std::chrono::steady_clock::now() + std::chrono::seconds(10); }

// Outcomes are compared as text so that a failing EXPECT_STREQ prints a readable name instead of
// an enum value; "?" covers a value outside the listed cases.
const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kRead:
      return "read";
    case Outcome::kNoResponse:
      return "no response";
    case Outcome::kLoginRefused:
      return "login refused";
    case Outcome::kNotItsPage:
      return "not its page";
    case Outcome::kUnreadable:
      return "unreadable";
    case Outcome::kLockedOut:
      return "locked out";
    case Outcome::kCertificateRefused:
      return "certificate refused";
    case Outcome::kLoginNotTried:
      return "login not tried";
    case Outcome::kSessionBusy:
      return "session busy";
  }
  return "?";
}

// Each row gets a fresh FakeModem, so requests and login counts never carry over between rows.
TEST(ReadFamilyTest, ItsPageWithTheLoginItAsksFor) {
  const struct {
    const char* name;
    const char* family;       // read as this family
    const char* served;       // the modem serves this family's page (null: 404 everywhere)
    const char* password;     // behind this password ("" none)
    const BasicLogin* login;  // given (null: none)
    Outcome outcome;
    bool sent_login;
  } cases[] = {
      {"no login asked", "sb8200", "sb8200", "", nullptr, Outcome::kRead, false},
      {"a login given, not asked: never sent", "sb6183", "sb6183", "", &kRightLogin, Outcome::kRead,
       false},
      {"the right login", "cm600", "cm600", "s3cret", &kRightLogin, Outcome::kRead, true},
      {"a wrong login", "c3700", "c3700", "s3cret", &kWrongLogin, Outcome::kLoginRefused, true},
      {"no login where one is asked", "tc4400", "tc4400", "s3cret", nullptr, Outcome::kLoginRefused,
       false},
      {"a unit that does not ask", "tc4400", "tc4400", "", &kRightLogin, Outcome::kRead, true},
      {"another family's page at its path", "sb8200", "tc4400", "", nullptr, Outcome::kNotItsPage,
       false},
      {"a challenge where none is asked", "sb8200", "tc4400", "s3cret", nullptr,
       Outcome::kNotItsPage, false},
      {"404", "cm820b", nullptr, "", nullptr, Outcome::kNotItsPage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModem modem;
    // With nothing served, every path answers 404, per the field comment above.
    if (c.served != nullptr) modem.Serve(c.served, c.password);
    const FamilyReading reading =
        ReadFamily(modem, kHost, *FindFamily(c.family), c.login, Later(), {});
    EXPECT_STREQ(OutcomeName(reading.outcome), OutcomeName(c.outcome));
    EXPECT_EQ(reading.sent_login, c.sent_login);
    // with_login counts requests that carried the login, so a login sent more than once, or sent
    // without being asked for, fails here.
    EXPECT_EQ(modem.with_login, c.sent_login ? 1 : 0);
    // ReadFamily asks for the family's first path once, whatever the outcome.
    EXPECT_EQ(modem.requested.size(), 1u);
    EXPECT_EQ(reading.url,
              std::string("http://") + kHost + std::string(FindFamily(c.family)->paths[0]));
    // A read page must also have parsed into channels and into averages that counted at least one
    // value.
    if (c.outcome == Outcome::kRead) {
      EXPECT_FALSE(reading.channels.downstream.channels.empty());
      EXPECT_GT(reading.averages.rx.count, 0);
      EXPECT_GT(reading.averages.tx.count, 0);
    }
  }
}

// A page whose markup stops inside its downstream table gives the rows
// before its end when the body arrived whole; a body the transfer cut short
// gives nothing, as a cut may fall anywhere.
TEST(ReadFamilyTest, APageEndingInsideItsDownstreamTable) {
  const std::string page(PageBody("sb8200/cmconnectionstatus.html"));
  // The cut ends after the "</tr>" that closes the row holding cell 22; the +5 is the length of
  // "</tr>".
  const std::size_t second_row = page.find("<td>22</td>");
  ASSERT_NE(second_row, std::string::npos);
  FakeModem modem;
  modem.answers["/cmconnectionstatus.html"] = {
      200, page.substr(0, page.find("</tr>", second_row) + 5), false, ""};
  FamilyReading reading = ReadFamily(modem, kHost, *FindFamily("sb8200"), nullptr, Later(), {});
  EXPECT_EQ(reading.outcome, Outcome::kRead);
  // The two rows before the cut are kept, no upstream table survives, and the RX average counts
  // just those two.
  EXPECT_EQ(reading.channels.downstream.channels.size(), 2u);
  EXPECT_TRUE(reading.channels.upstream.channels.empty());
  EXPECT_EQ(reading.averages.rx.count, 2);
  // The same truncated markup, now reported as cut in transit, is refused as a whole.
  modem.bodies_cut = true;
  reading = ReadFamily(modem, kHost, *FindFamily("sb8200"), nullptr, Later(), {});
  EXPECT_EQ(reading.outcome, Outcome::kUnreadable);
}

// A 500 is neither a login refusal nor a wrong page: it gives kUnreadable, while no answer at all
// gives kNoResponse.
TEST(ReadFamilyTest, AnErrorStatusOrSilenceIsNoReason) {
  FakeModem modem;
  modem.answers["/DocsisStatus.asp"] = {500, "oops", false, ""};
  EXPECT_EQ(ReadFamily(modem, kHost, *FindFamily("cm600"), nullptr, Later(), {}).outcome,
            Outcome::kUnreadable);
  modem.silent = true;
  EXPECT_EQ(ReadFamily(modem, kHost, *FindFamily("cm600"), nullptr, Later(), {}).outcome,
            Outcome::kNoResponse);
}

TEST(ReadFamilyTest, TakesWhatDetectionFetched) {
  FakeModem modem;
  modem.Serve("cm600", "s3cret");
  const Detection detection = DetectFamily(modem, kHost, Later(), {}, AllFamilies());
  ASSERT_NE(detection.family, nullptr);
  // Requests already spent by detection, so the checks below count only what ReadFamily adds.
  const std::size_t detecting = modem.requested.size();

  // The page detection saw is read as it is; a challenge is asked again,
  // this time with the login, or refused without one.
  FamilyReading reading =
      ReadFamily(modem, kHost, *detection.family, &kRightLogin, Later(), detection.pages);
  EXPECT_EQ(reading.outcome, Outcome::kRead);
  // The challenged page is asked once more, this time with the login.
  EXPECT_EQ(modem.requested.size(), detecting + 1);
  reading = ReadFamily(modem, kHost, *detection.family, nullptr, Later(), detection.pages);
  EXPECT_EQ(reading.outcome, Outcome::kLoginRefused);
  // Without a login, the challenge detection saw is refused straight away, with no new request.
  EXPECT_EQ(modem.requested.size(), detecting + 1);

  FakeModem open;
  // No password, so the page detection fetched is read as it stands and the request count stays
  // put.
  open.Serve("sb6190");
  const Detection found = DetectFamily(open, kHost, Later(), {}, AllFamilies());
  ASSERT_NE(found.family, nullptr);
  const std::size_t requests = open.requested.size();
  reading = ReadFamily(open, kHost, *found.family, nullptr, Later(), found.pages);
  EXPECT_EQ(reading.outcome, Outcome::kRead);
  EXPECT_EQ(open.requested.size(), requests);
}

}  // namespace
