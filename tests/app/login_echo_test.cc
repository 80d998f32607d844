// A modem that echoes the login it was sent in its error text: no form of
// the password reaches -VERBOSE, -JSON or -CHECK, through the real run and
// the real login.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/check_report.h"
#include "formats/json_report.h"
#include "formats/verbose_report.h"
#include "run/read_modem.h"
#include "tests/store/fake_store.h"

namespace {

const char kHost[] = "127.0.0.1:8080";
const BasicLogin kLogin = {"admin", "S3cret!pass word~"};

// Every form the SB6190's login sends the password in, and the ones a modem
// could turn it into.
const char* const kForms[] = {
    "S3cret!pass word~",                 // raw
    "S3cret%21pass+word%7E",             // form-encoded, as sent
    "S3cret%21pass%20word%7E",           // percent-encoded
    "S3cret%21pass+word%7e",             // hex in lower case
    "S3cret!pass%20word~",               // encodeURIComponent
    "UzNjcmV0IXBhc3Mgd29yZH4=",          // base64
    "YWRtaW46UzNjcmV0IXBhc3Mgd29yZH4=",  // base64 of user:password
};

constexpr char kLoginPage[] =
    "<html><head><title>Login</title></head><body>"
    "<form action=\"/cgi-bin/adv_pwd_cgi\" method=\"post\"><input name=\"username\">"
    "<input type=\"password\" name=\"password\"><input type=\"hidden\" name=\"ar_nonce\">"
    "</form></body></html>";

// The SB6190's login page where its data page is, and a refusal that
// writes back what the login posted, in the form |echo| makes of it.
class EchoingModem : public Fetcher {
 public:
  explicit EchoingModem(std::function<std::string(const std::string&)> echo)
      : echo_(std::move(echo)) {}

  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline) override {
    return Answer(url, url.find("/cgi-bin/status") != std::string::npos ? kLoginPage : "",
                  url.find("/cgi-bin/status") != std::string::npos ? 200 : 404, buffer);
  }

  FetchResult Exchange(const HttpRequest& request, ByteBuffer& buffer, Deadline) override {
    if (request.method == "POST" && request.url.find("adv_pwd_cgi") != std::string::npos) {
      echoed = true;
      return Answer(request.url, "Error: " + echo_(request.body), 200, buffer);
    }
    if (request.method == "GET" && request.url.find("adv_pwd_cgi") != std::string::npos) {
      return Answer(request.url, kLoginPage, 200, buffer);
    }
    return Answer(request.url, "", 200, buffer);
  }

  bool echoed = false;

 private:
  static FetchResult Answer(const std::string& url, const std::string& body, int status,
                            ByteBuffer& buffer) {
    FetchResult result;
    result.responded = result.whole = true;
    result.http_status = status;
    result.final_url = url;
    buffer.assign(body.begin(), body.end());
    result.bytes = body.size();
    return result;
  }

  std::function<std::string(const std::string&)> echo_;
};

TEST(LoginEchoTest, NoFormOfThePasswordReachesTheReports) {
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> echo;
  } cases[] = {
      {"the whole form body", [](const std::string& body) { return "bad request: " + body; }},
      {"the password field as sent",
       [](const std::string&) { return std::string("password=S3cret%21pass+word%7E"); }},
      {"the password decoded", [](const std::string&) { return std::string(kLogin.password); }},
      {"percent-encoded in lower case",
       [](const std::string&) { return std::string("pw S3cret%21pass%20word%7e wrong"); }},
      {"encodeURIComponent", [](const std::string&) { return std::string("S3cret!pass%20word~"); }},
      {"base64", [](const std::string&) { return std::string("UzNjcmV0IXBhc3Mgd29yZH4="); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeStoreLocation location;
    FakeRegistry registry;
    FakeClock clock{46000.5};
    EchoingModem modem(c.echo);
    RunContext context{modem, registry, clock, kHost, '.'};
    const Deadline later = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    context.upstream_deadline = later;
    context.downstream_deadline = later;
    context.family = "sb6190";
    context.login = &kLogin;
    const RunRecord record = ReadModem(context);
    ASSERT_TRUE(modem.echoed) << "the login was not posted";

    std::string verbose;
    for (const std::string& line : VerboseLines(record)) verbose += line + "\n";
    const std::string json = JsonReport(record);
    const std::string check = CheckReport(record, DefaultCheckThresholds()).lines.at(0);
    // The modem's words are there, without the password.
    EXPECT_NE(verbose.find("the modem refused the login: "), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("(hidden)"), std::string::npos) << verbose;
    for (const char* form : kForms) {
      EXPECT_EQ(verbose.find(form), std::string::npos) << form << " in\n" << verbose;
      EXPECT_EQ(json.find(form), std::string::npos) << form << " in\n" << json;
      EXPECT_EQ(check.find(form), std::string::npos) << form << " in\n" << check;
    }
  }
}

}  // namespace
