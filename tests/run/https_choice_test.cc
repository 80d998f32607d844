// When a run speaks HTTPS to the modem and which certificate it holds to:
// only after a redirect to the modem's own HTTPS origin, or for a family
// known to speak nothing else; and, with no certificate remembered, the
// first one the run sees, for every later request of the run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "modem/families/families.h"
#include "modem/modem_address.h"
#include "page_files.h"
#include "run/detect_family.h"
#include "run/read_modem.h"
#include "store/certificate_pin.h"
#include "store/remembered_family.h"
#include "tests/store/fake_store.h"

namespace {

const char kHost[] = "127.0.0.1:8080";
const BasicLogin kLogin = {"admin", "s3cret"};
const std::string kFirst(64, 'a');
const std::string kSecond(64, 'b');

Deadline Later() { return std::chrono::steady_clock::now() + std::chrono::seconds(10); }

// A modem that answers plain GETs with |plain_location| as a redirect (none:
// no answer at all) and HTTPS with the CM3500B's login page, presenting
// |certificates| in turn (the last one from then on) and refusing, as the
// real client does, a request pinned to another.
class HttpsModem : public Fetcher {
 public:
  struct Sent {
    std::string method;
    std::string url;
    std::string pin;
    bool carried_body;
  };

  FetchResult FetchPage(const std::string& url, ByteBuffer&, Deadline) override {
    plain.push_back(url);
    FetchResult result;
    if (plain_location.empty()) {
      result.error = "Empty reply from server";
      return result;
    }
    result.responded = result.whole = true;
    result.http_status = 301;
    result.final_url = url;
    result.location = plain_location + url.substr(url.find('/', 7));
    return result;
  }

  FetchResult Exchange(const HttpRequest& request, ByteBuffer& buffer, Deadline) override {
    sent.push_back(
        {request.method, request.url, request.pinned_certificate, !request.body.empty()});
    FetchResult result;
    result.final_url = request.url;
    const std::string& presented = certificates[std::min(sent.size(), certificates.size()) - 1];
    result.certificate_sha256 = presented;
    if (!request.pinned_certificate.empty() && request.pinned_certificate != presented) {
      result.certificate_refused = true;
      result.error = "certificate refused";
      return result;
    }
    result.responded = result.whole = true;
    const std::string path = request.url.substr(request.url.find('/', 8));
    result.http_status = sent.size() > 1 ? 200 : 404;
    const std::string body(result.http_status == 200 ? PageBody("cm3500b/login.html") : "");
    buffer.insert(buffer.end(), body.begin(), body.end());
    result.bytes = body.size();
    return result;
  }

  std::string plain_location;
  std::vector<std::string> certificates = {kFirst};
  std::vector<std::string> plain;
  std::vector<Sent> sent;
};

// One run against |modem| with |registry| as the store, the password set.
RunRecord RunAgainst(HttpsModem& modem, FakeRegistry& registry, const std::string& family = "") {
  FakeClock clock{46000.5};
  RunContext context{modem, registry, clock, kHost, '.'};
  context.upstream_deadline = context.downstream_deadline = Later();
  context.family = family;
  context.login = &kLogin;
  return ReadModem(context);
}

class HttpsChoiceTest : public testing::Test {
 protected:
  RunRecord Run(const std::string& family = "") { return RunAgainst(modem, registry, family); }

  ProbeStoreLocation location;
  HttpsModem modem;
  FakeRegistry registry;
};

TEST_F(HttpsChoiceTest, AModemThatDoesNotAnswerIsAskedNothingOverHttps) {
  const RunRecord record = Run();
  EXPECT_EQ(modem.plain.size(), 2u) << "the two built-in pages";
  EXPECT_TRUE(modem.sent.empty()) << modem.sent.front().url;
  EXPECT_TRUE(record.family.detection.empty());
}

TEST_F(HttpsChoiceTest, AFamilyKnownToSpeakOnlyHttpsIsAskedThereOnTheSamePort) {
  // Named.
  Run("cm3500b");
  ASSERT_FALSE(modem.sent.empty());
  EXPECT_EQ(modem.sent.front().url.rfind("https://127.0.0.1:8080/", 0), 0u)
      << modem.sent.front().url;
  // Remembered, with no origin kept.
  modem.sent.clear();
  RememberFamily(registry, "cm820b", kHost);
  Run();
  ASSERT_FALSE(modem.sent.empty());
  EXPECT_EQ(modem.sent.front().url.rfind("https://127.0.0.1:8080/", 0), 0u)
      << modem.sent.front().url;
}

TEST_F(HttpsChoiceTest, ARedirectLeadsToHttpsOnlyOnTheModemsOwnHostAndPort) {
  const struct {
    const char* location;
    bool asked_over_https;
  } cases[] = {
      {"https://127.0.0.1:8080", true},
      {"https://127.0.0.1:8443", false},
      {"https://127.0.0.2:8080", false},
      {"https://127.0.0.1:8080@127.0.0.2:8080", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    HttpsModem fresh;
    fresh.plain_location = c.location;
    FakeRegistry store;
    RunAgainst(fresh, store);
    EXPECT_EQ(!fresh.sent.empty(), c.asked_over_https);
    for (const HttpsModem::Sent& sent : fresh.sent) {
      EXPECT_EQ(sent.url.rfind("https://127.0.0.1:8080/", 0), 0u) << sent.url;
    }
  }
}

// Unpinned, a certificate that changes between two requests of a run stops
// the run before the password goes out, and the first one is the pin.
TEST_F(HttpsChoiceTest, TheFirstCertificateOfARunHoldsForAllOfIt) {
  modem.plain_location = "https://127.0.0.1:8080";
  modem.certificates = {kFirst, kSecond};
  const RunRecord record = Run();
  ASSERT_GE(modem.sent.size(), 2u);
  EXPECT_EQ(modem.sent[0].pin, "");
  for (std::size_t i = 1; i < modem.sent.size(); ++i) {
    SCOPED_TRACE(modem.sent[i].url);
    EXPECT_EQ(modem.sent[i].pin, kFirst);
    EXPECT_FALSE(modem.sent[i].carried_body) << "the password went out";
    EXPECT_EQ(modem.sent[i].method, "GET");
  }
  EXPECT_EQ(RecallCertificate(registry, kHost), kFirst);
  EXPECT_EQ(record.family.certificate_state, FamilyRecord::Certificate::kRefused);
  EXPECT_TRUE(record.upstream.login_refused);

  // The same certificate throughout: found, logged in under it, pinned.
  HttpsModem steady;
  steady.plain_location = "https://127.0.0.1:8080";
  FakeRegistry store;
  RunAgainst(steady, store);
  bool posted = false;
  for (const HttpsModem::Sent& sent : steady.sent) posted = posted || sent.carried_body;
  EXPECT_TRUE(posted) << "the login should go out under the one certificate";
  EXPECT_EQ(RecallCertificate(store, kHost), kFirst);
}

// Detection alone holds to the first certificate it sees.
TEST(DetectHttpsFamilyTest, HoldsTheFirstCertificateItSees) {
  HttpsModem modem;
  modem.certificates = {kFirst, kSecond};
  const Detection detection = DetectHttpsFamily(modem, kHost, Later(), "", AllFamilies());
  ASSERT_EQ(modem.sent.size(), 2u);
  EXPECT_EQ(modem.sent[0].url, "https://127.0.0.1:8080/cmconnectionstatus.html");
  EXPECT_EQ(modem.sent[1].pin, kFirst);
  EXPECT_EQ(detection.family, nullptr);
  EXPECT_TRUE(detection.steps.back().fetch.certificate_refused);
}

}  // namespace
