// The HNAP login over a scripted modem: the worked example through the
// real flow, each LoginResult, failures past the login, and the password
// kept out of every text.
#include "modem/logins/hnap_login.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "modem/families/families.h"
#include "modem/logins/hnap_requests.h"
#include "page_files.h"
#include "scripted_fetcher.h"

namespace {

using Outcome = LoginReading::Outcome;

// The origin is https because an http origin stops the login before anything is sent, as the
// NothingIsSentWithoutHttpsOrAKnownHmac test shows.
constexpr char kOrigin[] = "https://127.0.0.1:8443";
// Every signature, key and LoginPassword expected below is derived from this password together
// with the Challenge and PublicKey in kChallengeReply.
constexpr char kPassword[] = "s3cret-Pass";
// Everything derived from kPassword in the worked example, both HMACs.
constexpr const char* kSecrets[] = {
    kPassword,
    "554C2C91C0CFF751C4F5FC02897E72C3",
    "AB617DE7414DC376F92460D08819E8D2",
    "82CA5D15D9044731D3DDCE86A401198F3340D2B1D4E6F111C95D9CE7C4CEED08",
    "2F83ABD3ED43C8D392C61F95C90053AAA86A7A1AE22B9C5768D944919F1C9F8F",
};

// The step-1 reply shared by the tests. The escaped slashes in Cookie and PublicKey must be
// JSON-decoded before use, which is why the cookies below carry uid as Zx9%2FAb3K: the decoded
// slash, percent-encoded.
constexpr char kChallengeReply[] =
    R"({ "LoginResponse": { "Challenge": "Qm9ndXNDaGFsbGVuZ2Ux", "Cookie": "Zx9\/Ab3K", )"
    R"("PublicKey": "Xy7+Bogus\/PubKey2AbC", "LoginResult": "OK" } })";
// The cookies that every call after the challenge must send: the uid from the reply and the
// private key derived with MD5.
constexpr char kMd5Cookies[] = "uid=Zx9%2FAb3K; PrivateKey=554C2C91C0CFF751C4F5FC02897E72C3";
constexpr char kSha256Cookies[] =
    "uid=Zx9%2FAb3K; PrivateKey=82CA5D15D9044731D3DDCE86A401198F3340D2B1D4E6F111C95D9CE7C4CEED08";
// The SHA-256 private key on its own, needed to compute the expected Logout signature at the
// fourth clock time.
constexpr char kSha256PrivateKey[] =
    "82CA5D15D9044731D3DDCE86A401198F3340D2B1D4E6F111C95D9CE7C4CEED08";

// The clock the worked example gives: step 1, step 2, the data call, then
// the logout.
constexpr std::uint64_t kTimes[] = {1700000000123u, 1700000000456u, 1700000001789u, 1700000002000u};
// The position in kTimes. RunLogin resets it so that each run's first signed call gets kTimes[0].
std::size_t next_time = 0;
// Hands out kTimes in order and then keeps repeating the last one, so a run that makes more signed
// calls than the example still gets a time instead of reading past the array.
std::uint64_t WorkedExampleClock() {
  return next_time < std::size(kTimes) ? kTimes[next_time++] : kTimes[std::size(kTimes) - 1];
}

// A Login reply that carries only a LoginResult. It is enough for step 2, but as a step-1 reply it
// lacks the Challenge, Cookie and PublicKey that the login needs.
std::string LoginReply(const std::string& result) {
  return R"({"LoginResponse":{"LoginResult":")" + result + R"("}})";
}

// A GET step with no headers to check and no body to expect.
ScriptedStep Get(std::string path, ScriptedAnswer answer) {
  return {"GET", std::move(path), {}, std::nullopt, std::move(answer)};
}

// A POST to /HNAP1/; the headers are checked where |auth| is given.
ScriptedStep Call(std::string action, ScriptedAnswer answer, std::optional<std::string> auth = {},
                  std::optional<std::string> cookies = {}, std::optional<std::string> body = {}) {
  ScriptedStep step{"POST", "/HNAP1/", {}, std::move(body), std::move(answer)};
  if (auth) {
    // SOAPAction carries the quoted action URL, as SoapActionValue builds it. HNAP_AUTH carries
    // the expected signature, a space and the time, as in the worked example strings.
    step.headers = {{"Content-Type", "application/json"},
                    {"SOAPAction", "\"http://purenetworks.com/HNAP1/" + action + "\""},
                    {"HNAP_AUTH", *auth},
                    {"Cookie", std::move(cookies)}};
  }
  return step;
}

// What one run leaves for the test. The logout deadline is kept so a test can check which deadline
// the last call was given.
struct LoginRun {
  LoginReading reading;
  std::vector<SessionRequest> requests;
  Deadline logout_deadline;
};

// Runs one login against the script with a 30-second deadline for the work and a later 40-second
// one for the logout. It then checks that no secret appears in the detail or in any recorded path,
// error or final URL.
LoginRun RunLogin(ScriptedFetcher& fetcher, const HnapModem& known, const char* origin = kOrigin) {
  // Both deadlines come from one now, so a test can compare a deadline the fetcher recorded with
  // logout_deadline exactly.
  const auto now = std::chrono::steady_clock::now();
  LoginRun run;
  run.logout_deadline = now + std::chrono::seconds(40);
  ModemSession session(fetcher, origin, "", now + std::chrono::seconds(30), run.logout_deadline);
  // Without this reset a second run in the same test would sign with later times and miss every
  // expected signature.
  next_time = 0;
  run.reading = ReadOverHnap(session, {"admin", kPassword}, known, WorkedExampleClock);
  run.requests = session.requests();
  fetcher.ExpectScriptDone();
  // Nothing derived from the password in any text the run keeps.
  for (const char* secret : kSecrets) {
    EXPECT_EQ(run.reading.detail.find(secret), std::string::npos) << run.reading.detail;
    for (const SessionRequest& request : run.requests) {
      EXPECT_EQ(request.path.find(secret), std::string::npos);
      EXPECT_EQ(request.fetch.error.find(secret), std::string::npos);
      EXPECT_EQ(request.fetch.final_url.find(secret), std::string::npos);
    }
  }
  return run;
}

// kMb86xx settles MD5 by itself, so no page or script is fetched. The three calls are the
// challenge, the login and the data, signed at kTimes[0] to kTimes[2], with bodies checked byte
// for byte.
TEST(HnapLoginTest, WorkedExampleOnAnMb8611) {
  const std::string data(PageBody("mb8611/hnap/GetMultipleHNAPs.json"));
  ScriptedFetcher fetcher(
      kOrigin,
      {Call("Login", {200, kChallengeReply}, "4CDE0D3D74C4EEA058F560BB7BF1B091 1700000000123",
            std::nullopt,
            R"({"Login":{"Action":"request","Username":"admin","LoginPassword":"","Captcha":"",)"
            R"("PrivateLogin":"LoginPassword"}})"),
       Call("Login", {200, LoginReply("OK")}, "BC68640FEACCBB0726C64AD379AD5FE3 1700000000456",
            kMd5Cookies,
            R"({"Login":{"Action":"login","Username":"admin",)"
            R"("LoginPassword":"AB617DE7414DC376F92460D08819E8D2","Captcha":"",)"
            R"("PrivateLogin":"LoginPassword"}})"),
       Call("GetMultipleHNAPs", {200, data}, "A9BF3AA15ECF20F352E2AFFF7F1A9CA6 1700000001789",
            kMd5Cookies,
            R"({"GetMultipleHNAPs":{"GetMotoStatusDownstreamChannelInfo":"",)"
            R"("GetMotoStatusUpstreamChannelInfo":""}})")});
  // Detection saw the MB8611's login page: MD5, no script to ask for.
  const LoginRun run = RunLogin(fetcher, {HnapModels::kMb86xx, std::nullopt});
  EXPECT_EQ(run.reading.outcome, Outcome::kRead) << run.reading.detail;
  ASSERT_EQ(run.reading.bodies.size(), 1u);
  EXPECT_EQ(run.reading.bodies[0], data);
  // No logout is known on the MB86xx.
  EXPECT_FALSE(run.reading.logged_out);
  // Exactly the three scripted calls: no detection fetch and no logout.
  EXPECT_EQ(run.requests.size(), 3u);
  // The body read over HNAP goes to the family's own reader, which finds the saved reply's 9
  // downstream and 5 upstream channels.
  const std::optional<FamilyPages> pages = FindFamily("mb8611")->read({run.reading.bodies[0]});
  ASSERT_TRUE(pages.has_value());
  EXPECT_EQ(pages->downstream.channels.size(), 9u);
  EXPECT_EQ(pages->upstream.channels.size(), 5u);
}

// With nothing known, detection runs first. The login page gives kS3x and initialJS.js names
// SHA-256. Then come the challenge, the login, the data and a Logout signed at the fourth time,
// 1700000002000.
TEST(HnapLoginTest, WorkedExampleOnAnS34KnownByNothing) {
  const std::string data(PageBody("s33/hnap/GetMultipleHNAPs.json"));
  ScriptedFetcher fetcher(
      kOrigin,
      {Get("/Login.html", {200, std::string(PageBody("s33/Login.html"))}),
       Get("/js/initialJS.js", {200, std::string(PageBody("s33/js/initialJS.js"))}),
       // The S33's valueless "Secure" cookie is no cookie.
       Call("Login", {200, kChallengeReply, {"Secure; HttpOnly"}},
            "F6ECD2935DB90941A9ECA6E67396578F305053D22688F9A2B7314A2A0B5B8AEC 1700000000123"),
       Call("Login", {200, LoginReply("OK"), {"Secure; HttpOnly"}},
            "F2CEB31682353129AF6322B5FAC61B225C1946B64639445A4436D452B45DE3EB 1700000000456",
            kSha256Cookies),
       Call("GetMultipleHNAPs", {200, data},
            "5D8E39AD0F46C9DA954D18F61EDD7DB7BF24FBA419D657B329E6C3D780F2C950 1700000001789",
            kSha256Cookies,
            R"({"GetMultipleHNAPs":{"GetCustomerStatusDownstreamChannelInfo":"",)"
            R"("GetCustomerStatusUpstreamChannelInfo":""}})"),
       Call("Logout", {200, R"({"LogoutResponse":{"LogoutResult":"OK"}})"},
            HnapAuthValue(HnapHmac::kSha256, kSha256PrivateKey, "Logout", 1700000002000u),
            kSha256Cookies, HnapLogoutBody())});
  const LoginRun run = RunLogin(fetcher, {});
  EXPECT_EQ(run.reading.outcome, Outcome::kRead) << run.reading.detail;
  ASSERT_EQ(run.reading.bodies.size(), 1u);
  EXPECT_EQ(run.reading.bodies[0], data);
  EXPECT_TRUE(run.reading.logged_out);
}

// Step 2's LoginResult alone decides the outcome, and OK_CHANGED still reads. Unknown values are
// refused under a generic detail, so a reply that echoes the password or the LoginPassword cannot
// leak it into the detail; RunLogin checks this.
TEST(HnapLoginTest, EachLoginResult) {
  const struct {
    const char* result;
    Outcome outcome;
    const char* detail;  // a part of it
  } cases[] = {
      {"OK_CHANGED", Outcome::kRead, "new password"},
      {"FAILED", Outcome::kRefused, "FAILED"},
      {"LOCKUP", Outcome::kLockedOut, "5 minutes"},
      {"REBOOT", Outcome::kLockedOut, "until it restarts"},
      {"ERROR", Outcome::kRefused, "\"ERROR\""},
      {"<b>s3cret-Pass</b>", Outcome::kRefused, "an unknown LoginResult"},
      // The LoginPassword step 2 sent, echoed: a plain word, but a secret.
      {"AB617DE7414DC376F92460D08819E8D2", Outcome::kRefused, "an unknown LoginResult"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    // These steps carry no auth, so signatures go unchecked; only the outcome and detail matter
    // here.
    std::vector<ScriptedStep> script = {Call("Login", {200, kChallengeReply}),
                                        Call("Login", {200, LoginReply(c.result)})};
    // Only a login that was let in goes on to the data.
    if (c.outcome == Outcome::kRead) {
      script.push_back(Call("GetMultipleHNAPs",
                            {200, std::string(PageBody("mb8611/hnap/GetMultipleHNAPs.json"))}));
    }
    ScriptedFetcher fetcher(kOrigin, script);
    // The HMAC is given, so no detection fetch happens, and kMb86xx has no logout, so no case logs
    // out.
    const LoginRun run = RunLogin(fetcher, {HnapModels::kMb86xx, HnapHmac::kMd5});
    EXPECT_EQ(run.reading.outcome, c.outcome);
    EXPECT_NE(run.reading.detail.find(c.detail), std::string::npos) << run.reading.detail;
    EXPECT_FALSE(run.reading.logged_out);
  }
}

// After a successful kS3x login, any failure of the data call still ends in a Logout: an HTTP
// error, cut-off JSON, a non-OK result or no answer at all. The fourth recorded deadline being
// logout_deadline shows that the logout did not get the spent work deadline.
TEST(HnapLoginTest, AnS34LogsOutAfterAFailedDataCallToo) {
  const struct {
    ScriptedAnswer data;
    Outcome outcome;
  } cases[] = {
      {{500, "<html>Internal Server Error</html>"}, Outcome::kUnexpected},
      {{200, "{\"GetMultipleHNAPsResponse\": {"}, Outcome::kUnexpected},
      {{200, R"({"GetMultipleHNAPsResponse":{"GetMultipleHNAPsResult":"ERROR"}})"},
       Outcome::kUnexpected},
      // The data call ran out of time: the logout has the time kept for it.
      {{0}, Outcome::kNoResponse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.body);
    ScriptedFetcher fetcher(
        kOrigin, {Call("Login", {200, kChallengeReply}), Call("Login", {200, LoginReply("OK")}),
                  Call("GetMultipleHNAPs", c.data),
                  Call("Logout", {200, "{}"}, std::nullopt, kSha256Cookies)});
    const LoginRun run = RunLogin(fetcher, {HnapModels::kS3x, HnapHmac::kSha256});
    EXPECT_EQ(run.reading.outcome, c.outcome);
    // A failed data call gives no bodies at all, not a partial one.
    EXPECT_TRUE(run.reading.bodies.empty());
    EXPECT_TRUE(run.reading.logged_out);
    ASSERT_EQ(fetcher.deadlines().size(), 4u);
    EXPECT_EQ(fetcher.deadlines().back(), run.logout_deadline);
  }
}

// After no answer to step 2 it is unknown whether the login took, so the kS3x session is logged
// out anyway.
TEST(HnapLoginTest, AStep2WithoutAnswerIsStillLoggedOut) {
  ScriptedFetcher fetcher(kOrigin, {Call("Login", {200, kChallengeReply}), Call("Login", {0}),
                                    Call("Logout", {200, "{}"})});
  const LoginRun run = RunLogin(fetcher, {HnapModels::kS3x, HnapHmac::kMd5});
  EXPECT_EQ(run.reading.outcome, Outcome::kNoResponse);
  EXPECT_TRUE(run.reading.logged_out);
}

// Any failure at step 1 ends the run after that single call: a lockout, a missing Challenge, a
// page instead of JSON, an HTTP error, no answer or a refused certificate. Nothing derived from
// the password is sent, and there is nothing to log out of.
TEST(HnapLoginTest, ChallengeFailuresStopBeforeThePasswordIsUsed) {
  const struct {
    ScriptedAnswer answer;
    Outcome outcome;
  } cases[] = {
      {{200, LoginReply("LOCKUP")}, Outcome::kLockedOut},
      {{200, R"({"LoginResponse":{"Cookie":"abc","PublicKey":"def","LoginResult":"OK"}})"},
       Outcome::kUnexpected},
      {{200, "<html><title>Login</title></html>"}, Outcome::kUnexpected},
      {{404, "Not Found"}, Outcome::kUnexpected},
      {{0}, Outcome::kNoResponse},
      {{0, "", {}, "", "ab12", true}, Outcome::kCertificateRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.body);
    ScriptedFetcher fetcher(kOrigin, {Call("Login", c.answer)});
    const LoginRun run = RunLogin(fetcher, {HnapModels::kS3x, HnapHmac::kMd5});
    EXPECT_EQ(run.reading.outcome, c.outcome);
    EXPECT_FALSE(run.reading.logged_out);
  }
}

TEST(HnapLoginTest, NothingIsSentWithoutHttpsOrAKnownHmac) {
  {
    // The script is empty, so any request at all would fail the test; the http origin must stop
    // the run before it sends anything.
    ScriptedFetcher fetcher("http://127.0.0.1:8080", {});
    const LoginRun run =
        RunLogin(fetcher, {HnapModels::kMb86xx, HnapHmac::kMd5}, "http://127.0.0.1:8080");
    EXPECT_EQ(run.reading.outcome, Outcome::kUnexpected);
  }
  {
    // Scripts that name neither HMAC on a modem that answers no status
    // call: no login is tried.
    ScriptedFetcher fetcher(kOrigin, {Get("/js/initialJS.js", {200, "function a() {}"}),
                                      Get("/js/Login.js", {404, "Not Found"}),
                                      Call("GetMultipleHNAPs", {404, "Not Found"}),
                                      Call("GetMultipleHNAPs", {404, "Not Found"})});
    // The two GetMultipleHNAPs steps stand for the MD5-signed and then the SHA-256-signed status
    // calls. Both are refused, so no HMAC is known and no login is tried.
    const LoginRun run = RunLogin(fetcher, {HnapModels::kS3x, std::nullopt});
    EXPECT_EQ(run.reading.outcome, Outcome::kNotTried);
  }
  {
    // The second script tells when the first does not.
    ScriptedFetcher fetcher(kOrigin, {Get("/js/initialJS.js", {404, "Not Found"}),
                                      Get("/js/Login.js", {200, "x = hex_hmac_md5(k, m);"}),
                                      Call("Login", {200, LoginReply("FAILED")},
                                           "4CDE0D3D74C4EEA058F560BB7BF1B091 1700000000123")});
    // Login.js names MD5, so step 1 is signed with MD5 even though the model set is kS3x.
    const LoginRun run = RunLogin(fetcher, {HnapModels::kS3x, std::nullopt});
    EXPECT_EQ(run.reading.outcome, Outcome::kRefused);
  }
  {
    // Another modem's page where the login page should be.
    ScriptedFetcher fetcher(
        kOrigin,
        {Get("/Login.html", {200, std::string(PageBody("sb8200/cmconnectionstatus.html"))})});
    // The fetched page fails the login page check, so the run ends as unexpected after its one
    // GET.
    const LoginRun run = RunLogin(fetcher, {});
    EXPECT_EQ(run.reading.outcome, Outcome::kUnexpected);
  }
}

// An S33 or S34 whose login scripts do not name the HMAC: the firmware
// version of the pre-login status call does (TB01. MD5, AT01. SHA-256). That
// call is signed with MD5, then with SHA-256 when MD5 got no status.
TEST(HnapLoginTest, TheHmacFromTheFirmwareWhenTheScriptsDoNotTell) {
  // Builds a pre-login status reply for the model S34 with the given firmware version.
  const auto status = [](const std::string& firmware) {
    return R"(
{ "GetArrisDeviceStatusResponse": { "FirmwareVersion": ")" +
           firmware +
           R"(", "StatusSoftwareModelName": "S34", "GetArrisDeviceStatusResult": "OK" } })";
  };
  const std::string status_body = R"({"GetMultipleHNAPs":{"GetArrisDeviceStatus":""}})";
  // A status call signed with the pre-login key at a given time. Its body and signature are
  // checked, but its cookies are not.
  const auto status_call = [&](HnapHmac hmac, std::uint64_t time, ScriptedAnswer answer) {
    return Call("GetMultipleHNAPs", std::move(answer),
                HnapAuthValue(hmac, kHnapPreLoginKey, "GetMultipleHNAPs", time), std::nullopt,
                status_body);
  };
  // Scripts that name no HMAC, which send the run on to the status call.
  const auto silent_scripts = [] {
    return std::vector<ScriptedStep>{Get("/js/initialJS.js", {200, "function a() {}"}),
                                     Get("/js/Login.js", {404, "Not Found"})};
  };
  // A challenge the modem refuses, which is enough to see which HMAC the login chose without
  // finishing a login.
  const auto challenge = [](HnapHmac hmac, std::uint64_t time) {
    return Call("Login", {200, LoginReply("FAILED")},
                HnapAuthValue(hmac, kHnapPreLoginKey, "Login", time));
  };
  {
    // AT01.: SHA-256 for the login.
    std::vector<ScriptedStep> steps = silent_scripts();
    steps.push_back(
        status_call(HnapHmac::kMd5, kTimes[0], {200, status("AT01.01.010.042324_S3.04.735")}));
    steps.push_back(challenge(HnapHmac::kSha256, kTimes[1]));
    ScriptedFetcher fetcher(kOrigin, steps);
    const LoginRun run = RunLogin(fetcher, {HnapModels::kS3x, std::nullopt});
    EXPECT_EQ(run.reading.outcome, Outcome::kRefused) << run.reading.detail;
    // learnt names what detection settled: the model set, then the HMAC.
    EXPECT_EQ(run.reading.learnt, "s3x sha256");
  }
  {
    // A modem that refuses the MD5-signed status call answers the SHA-256
    // one; TB01.: MD5 for the login.
    std::vector<ScriptedStep> steps = silent_scripts();
    // The MD5-signed status call uses kTimes[0], so its SHA-256 retry takes kTimes[1] and the
    // challenge moves to kTimes[2].
    steps.push_back(status_call(HnapHmac::kMd5, kTimes[0], {404, "Not Found"}));
    steps.push_back(
        status_call(HnapHmac::kSha256, kTimes[1], {200, status("TB01.03.001.10_012022_212.S3")}));
    steps.push_back(challenge(HnapHmac::kMd5, kTimes[2]));
    ScriptedFetcher fetcher(kOrigin, steps);
    const LoginRun run = RunLogin(fetcher, {HnapModels::kS3x, std::nullopt});
    EXPECT_EQ(run.reading.outcome, Outcome::kRefused) << run.reading.detail;
    EXPECT_EQ(run.reading.learnt, "s3x md5");
  }
  {
    // Another firmware line: no login, and the reason names it.
    std::vector<ScriptedStep> steps = silent_scripts();
    steps.push_back(status_call(HnapHmac::kMd5, kTimes[0], {200, status("XB02.01.001")}));
    ScriptedFetcher fetcher(kOrigin, steps);
    const LoginRun run = RunLogin(fetcher, {HnapModels::kS3x, std::nullopt});
    EXPECT_EQ(run.reading.outcome, Outcome::kNotTried);
    // The detail quotes the firmware version it could not place.
    EXPECT_NE(run.reading.detail.find("\"XB02.01.001\""), std::string::npos) << run.reading.detail;
  }
}

// FindFamily accepts a model name. S34 resolves to the family named mb8611, whose hnap login is
// https-only and recognises the saved S33 login page at /Login.html.
TEST(HnapLoginTest, TheFamilyAndItsLogin) {
  const Family* family = FindFamily("S34");
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(family->name, "mb8611");
  ASSERT_NE(family->login, nullptr);
  EXPECT_EQ(family->login->kind, "hnap");
  EXPECT_TRUE(family->login->https_only);
  EXPECT_EQ(family->login->login_path, "/Login.html");
  const std::string_view page = PageBody("s33/Login.html");
  EXPECT_TRUE(family->login->is_login_page("/Login.html", ReadHtmlTables(page), page));
}

}  // namespace
