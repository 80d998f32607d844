// The run's choice of pages: the built-in ones first, a remembered or
// detected family, the model setting and the login.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "modem/modem_address.h"
#include "run/read_modem.h"
#include "store/remembered_family.h"
#include "tests/run/fake_modem.h"
#include "tests/store/fake_store.h"

namespace {

const char kHost[] = "127.0.0.1:8080";
// Upstream power cells 40.5 and 43.5 average to the 42.0 that TheBuiltInPagesAsEver expects as tx.
const char kUpstreamPage[] =
    "<tr>\r\n<td>Power Level (dBmV)</td>\r\n<td>40.5</td>\r\n<td>43.5</td>\r\n"
    "<tr>\r\n<td>T1 Timeouts</td>\r\n<td>99.0</td>\r\n";
const char kDownstreamPage[] =
    "<tr>\r\n<td>Power Level (dBmV)</td>\r\n<td>1.5</td>\r\n<td>2.5</td>\r\n"
    "<tr>\r\n<td>RxMER (dB)</td>\r\n<td>38.5</td>\r\n<td>38.7</td>\r\n";
const BasicLogin kLogin = {"admin", "s3cret"};

class ReadModemFamilyTest : public testing::Test {
 protected:
  // Clears the request log and the login count so each check sees one run only; the registry and
  // clock persist across runs, so what a run remembers carries into the next. An empty family
  // means no model setting.
  RunRecord Run(const std::string& family = "", const BasicLogin* login = nullptr) {
    modem.requested.clear();
    modem.with_login = 0;
    RunContext context{modem, registry, clock, kHost, '.'};
    const Deadline later = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    context.upstream_deadline = later;
    context.downstream_deadline = later;
    context.family = family;
    context.login = login;
    return ReadModem(context);
  }
  // Answers both built-in paths with the pages above, so the built-in read succeeds without
  // detection.
  void ServeBuiltInPages() {
    modem.answers[kUpstreamPath] = {200, kUpstreamPage, false, ""};
    modem.answers[kDownstreamPath] = {200, kDownstreamPage, false, ""};
  }

  ProbeStoreLocation location;
  FakeModem modem;
  FakeRegistry registry;
  FakeClock clock{46000.5};
};

TEST_F(ReadModemFamilyTest, TheBuiltInPagesAsEver) {
  ServeBuiltInPages();
  // Two runs, to show that success on the built-in pages never triggers detection or stores a
  // family.
  for (int run = 0; run < 2; ++run) {
    const RunRecord record = Run();
    EXPECT_EQ(record.family.name, kBuiltInFamily);
    EXPECT_EQ(modem.requested.size(), 2u) << "no request but the two pages";
    EXPECT_TRUE(record.family.detection.empty());
    EXPECT_FLOAT_EQ(record.tx.value, 42.0f);
  }
  EXPECT_EQ(RecallFamily(registry, kHost), "");
  // Nobody there: no detection either.
  modem.silent = true;
  const RunRecord record = Run();
  EXPECT_EQ(modem.requested.size(), 2u);
  EXPECT_EQ(record.family.name, "");
}

TEST_F(ReadModemFamilyTest, FoundRememberedAndFoundAgainWhenGone) {
  modem.Serve("sb6190");
  RunRecord record = Run();
  EXPECT_EQ(record.family.name, "sb6190");
  EXPECT_EQ(record.family.source, FamilyRecord::Source::kDetected);
  // The two built-in requests fail, then detection makes three more before sb6190's page answers.
  EXPECT_EQ(modem.requested.size(), 2u + 3u);
  EXPECT_EQ(record.family.detection.size(), 3u);
  EXPECT_TRUE(record.upstream.read);
  EXPECT_TRUE(record.downstream.read);
  EXPECT_EQ(record.tx.source, ReadingSource::kPage);
  EXPECT_FALSE(record.downstream_channels.channels.empty());
  EXPECT_EQ(RecallFamily(registry, kHost), "sb6190");

  // The remembered family is read straight from its own page, with no built-in or detection
  // request.
  record = Run();
  EXPECT_EQ(record.family.source, FamilyRecord::Source::kRemembered);
  EXPECT_EQ(modem.requested, std::vector<std::string>{"http://127.0.0.1:8080/cgi-bin/status"});

  // The modem changed: its page is gone, another family's answers.
  modem.answers.clear();
  modem.Serve("cm820b");
  record = Run();
  EXPECT_EQ(record.family.forgotten, "sb6190");
  EXPECT_EQ(record.family.name, "cm820b");
  EXPECT_EQ(RecallFamily(registry, kHost), "cm820b");
  // The remembered page, the built-in two, then the paths not yet asked.
  EXPECT_EQ(modem.requested.size(), 1u + 2u + 4u);
}

TEST_F(ReadModemFamilyTest, TheLoginGoesOnlyToTheFamilyThatAsks) {
  modem.Serve("c3700", "s3cret");
  RunRecord record = Run("", &kLogin);
  EXPECT_EQ(record.family.name, "c3700");
  EXPECT_TRUE(record.upstream.read);
  EXPECT_EQ(modem.with_login, 1) << "only the family's page, once it was known";
  // 2 + 7 + 1: the built-in two, seven detection requests without the login, then the family's
  // page once with it.
  EXPECT_EQ(modem.requested.size(), 2u + 7u + 1u);

  // Without a password, or with a wrong one: refused, no outage.
  for (const BasicLogin* login : {static_cast<const BasicLogin*>(nullptr), &kLogin}) {
    if (login != nullptr) modem.password = "changed";
    record = Run("", login);
    EXPECT_TRUE(record.upstream.login_refused);
    EXPECT_TRUE(record.downstream.login_refused);
    EXPECT_FALSE(record.upstream.read);
    EXPECT_EQ(PageError(record.upstream), kLoginRefusedText);
    EXPECT_EQ(modem.requested.size(), 1u);
  }
}

TEST_F(ReadModemFamilyTest, TheModelSettingSkipsDetection) {
  ServeBuiltInPages();
  modem.Serve("sb6141");
  // The setting names the family outright: only its page is asked.
  RunRecord record = Run("sb6141");
  EXPECT_EQ(record.family.source, FamilyRecord::Source::kSetting);
  EXPECT_EQ(modem.requested, std::vector<std::string>{"http://127.0.0.1:8080/cmSignalData.htm"});
  EXPECT_TRUE(record.downstream.read);

  // Naming the built-in family reads the two built-in pages and nothing else.
  record = Run(kBuiltInFamily);
  EXPECT_EQ(modem.requested.size(), 2u);
  EXPECT_TRUE(record.upstream.read);

  // A family that is not there: its page is not read, nothing else is asked.
  record = Run("cm600");
  EXPECT_EQ(modem.requested, std::vector<std::string>{"http://127.0.0.1:8080/DocsisStatus.asp"});
  EXPECT_FALSE(record.upstream.read);
  EXPECT_TRUE(record.upstream.not_its_page);
  EXPECT_EQ(RecallFamily(registry, kHost), "");
}

}  // namespace
