#include "modem/logins/hnap_login.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "modem/logins/form_encoding.h"
#include "modem/logins/hnap_channels.h"
#include "modem/logins/hnap_detection.h"
#include "modem/logins/hnap_replies.h"
#include "modem/logins/hnap_requests.h"

namespace {

using Outcome = LoginReading::Outcome;

constexpr std::string_view kHnapPath = "/HNAP1/";
constexpr std::string_view kLoginPagePath = "/Login.html";
// The scripts that name the HMAC, in the order worth asking.
constexpr std::string_view kScriptPaths[] = {"/js/initialJS.js", "/js/Login.js"};
constexpr std::string_view kJson = "application/json";
// How long a LOCKUP lasts, as the MB86xx login page says.
constexpr double kHnapLockoutSeconds = 5 * 60;

LoginReading ReadingOf(Outcome outcome, std::string detail) {
  LoginReading reading;
  reading.outcome = outcome;
  reading.detail = std::move(detail);
  return reading;
}

// The reading of a request that got no answer: the pin refused the modem's
// certificate, or nothing came in time.
LoginReading NoAnswer(const FetchResult& fetch, std::string_view request) {
  if (fetch.certificate_refused) {
    return ReadingOf(Outcome::kCertificateRefused, "the modem's certificate is not the pinned one");
  }
  std::string detail = "no answer to " + std::string(request);
  if (!fetch.error.empty()) detail += ": " + fetch.error;
  return ReadingOf(Outcome::kNoResponse, std::move(detail));
}

// A LoginResult for people: shown when it is a plain upper-case word like
// the known ones, never anything the modem could have echoed.
std::string ResultWord(std::string_view value) {
  const bool plain =
      !value.empty() && value.size() <= 32 && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      });
  return plain ? "\"" + std::string(value) + "\"" : "an unknown LoginResult";
}

// A firmware version for people, quoted when it is made of the characters
// versions are ("AT01.01.010.042324_S3.04.735"), never anything else the
// modem could have put there.
std::string FirmwareWord(std::string_view value) {
  const bool plain =
      !value.empty() && value.size() <= 64 && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
      });
  return plain ? "\"" + std::string(value) + "\"" : "(not shown)";
}

// A login refused, locked out or accepted, by its LoginResult; an unknown
// one is shown only without what the login sent.
std::optional<LoginReading> Refusal(std::string_view result, const ModemSession& session) {
  switch (HnapLoginResultOf(result)) {
    case HnapLoginResult::kOk:
      return std::nullopt;
    case HnapLoginResult::kFailed:
      return ReadingOf(Outcome::kRefused, "the modem refused the user name or password (FAILED)");
    case HnapLoginResult::kLockedOut: {
      LoginReading reading =
          ReadingOf(Outcome::kLockedOut,
                    "the modem locks its login for a while after too many attempts (LOCKUP; the "
                    "MB86xx say 5 minutes)");
      reading.lockout_seconds = kHnapLockoutSeconds;
      return reading;
    }
    case HnapLoginResult::kReboot: {
      LoginReading reading =
          ReadingOf(Outcome::kLockedOut, "the modem refuses logins until it restarts (REBOOT)");
      reading.lockout_seconds = 0;
      return reading;
    }
    case HnapLoginResult::kOther:
      break;
  }
  return ReadingOf(Outcome::kRefused,
                   "the modem answered the login with " + ResultWord(session.Redacted(result)));
}

// One HNAP call, signed.
class HnapCaller {
 public:
  HnapCaller(ModemSession& session, HnapHmac hmac, UnixMillisecondsClock clock)
      : session_(session), hmac_(hmac), clock_(clock) {}

  FetchResult Call(std::string_view action, std::string body, std::string_view key,
                   ByteBuffer& reply) {
    return session_.Post(kHnapPath, kJson, std::move(body), reply,
                         {{"SOAPAction", SoapActionValue(action)},
                          {"HNAP_AUTH", HnapAuthValue(hmac_, key, action, clock_())}});
  }

 private:
  ModemSession& session_;
  HnapHmac hmac_;
  UnixMillisecondsClock clock_;
};

// The S33 and S34 answer their device status before login; its firmware
// version names the HMAC (TB01. MD5, AT01. SHA-256). The call carries no
// password, and whether the modem checks its signature before login is not
// known: signed with MD5 as the pages seen sign it, then once with SHA-256
// when that got no status. Sets |failure| when no answer came or the
// firmware is another.
std::optional<HnapHmac> HmacOfFirmware(ModemSession& session, UnixMillisecondsClock clock,
                                       std::optional<LoginReading>& failure) {
  std::string firmware;
  for (const HnapHmac signing : {HnapHmac::kMd5, HnapHmac::kSha256}) {
    HnapCaller caller(session, signing, clock);
    ByteBuffer body;
    const FetchResult fetch = caller.Call(
        "GetMultipleHNAPs", GetMultipleHnapsBody({"GetArrisDeviceStatus"}), kHnapPreLoginKey, body);
    if (!fetch.responded) {
      failure = NoAnswer(fetch, "the device status call");
      return std::nullopt;
    }
    const std::optional<HnapReply> reply =
        fetch.http_status == 200 ? ReadHnapReply(BodyView(body)) : std::nullopt;
    const std::optional<HnapDeviceStatus> status =
        reply ? HnapDeviceStatusOf(*reply) : std::nullopt;
    if (!status) continue;
    if (const std::optional<HnapHmac> hmac = HnapHmacOfFirmware(status->firmware_version)) {
      return hmac;
    }
    firmware = status->firmware_version;
    break;
  }
  failure = ReadingOf(Outcome::kNotTried,
                      firmware.empty()
                          ? "neither the login scripts nor the device status tell MD5 from SHA-256"
                          : "the login scripts do not tell MD5 from SHA-256, nor does the "
                            "firmware version " +
                                FirmwareWord(firmware));
  return std::nullopt;
}

// The models and HMAC, asked for where not known. Sets |failure| when the
// modem did not tell.
HnapModem Learn(ModemSession& session, HnapModem modem, UnixMillisecondsClock clock,
                std::optional<LoginReading>& failure) {
  if (!modem.models) {
    ByteBuffer body;
    const FetchResult fetch = session.Get(kLoginPagePath, body);
    if (!fetch.responded) {
      failure = NoAnswer(fetch, "the login page");
      return modem;
    }
    if (fetch.http_status == 200) {
      modem.models = HnapLoginPageModels(ReadHtmlTables(BodyView(body)), BodyView(body));
    }
    if (!modem.models) {
      failure = ReadingOf(Outcome::kUnexpected, "/Login.html is not an HNAP login page");
      return modem;
    }
  }
  if (!modem.hmac && modem.models == HnapModels::kMb86xx) modem.hmac = HnapHmac::kMd5;
  for (const std::string_view path : kScriptPaths) {
    if (modem.hmac) break;
    ByteBuffer body;
    const FetchResult fetch = session.Get(path, body);
    if (!fetch.responded) {
      failure = NoAnswer(fetch, "the login script");
      return modem;
    }
    if (fetch.http_status == 200) modem.hmac = HnapHmacOfScript(BodyView(body));
  }
  if (!modem.hmac && modem.models == HnapModels::kS3x) {
    modem.hmac = HmacOfFirmware(session, clock, failure);
    if (failure) return modem;
  }
  if (!modem.hmac) {
    failure = ReadingOf(Outcome::kNotTried, "the login scripts do not tell MD5 from SHA-256");
  }
  return modem;
}

// The LoginResponse of a login step's answer; sets |failure| when there is
// none.
std::optional<HnapResponse> LoginResponse(const FetchResult& fetch, const ByteBuffer& body,
                                          std::string_view step,
                                          std::optional<LoginReading>& failure) {
  if (!fetch.responded) {
    failure = NoAnswer(fetch, step);
    return std::nullopt;
  }
  if (fetch.http_status != 200) {
    failure = ReadingOf(Outcome::kUnexpected,
                        "HTTP " + std::to_string(fetch.http_status) + " to " + std::string(step));
    return std::nullopt;
  }
  const std::optional<HnapReply> reply = ReadHnapReply(BodyView(body));
  const HnapResponse* response = reply ? reply->Find("Login") : nullptr;
  if (response == nullptr) {
    failure = ReadingOf(Outcome::kUnexpected,
                        "the answer to " + std::string(step) + " is not an HNAP LoginResponse");
    return std::nullopt;
  }
  return *response;
}

// The data call's reading: its JSON reply, when it holds a channel response.
LoginReading DataReading(const FetchResult& fetch, ByteBuffer& body,
                         const HnapChannelActions& actions) {
  if (!fetch.responded) return NoAnswer(fetch, "the data call");
  if (fetch.http_status != 200) {
    return ReadingOf(Outcome::kUnexpected,
                     "HTTP " + std::to_string(fetch.http_status) + " to the data call");
  }
  if (!fetch.whole) return ReadingOf(Outcome::kUnexpected, "the data reply was cut off");
  const std::optional<HnapReply> reply = ReadHnapReply(BodyView(body));
  if (!reply) return ReadingOf(Outcome::kUnexpected, "the data reply is not JSON");
  if (reply->Find(actions.downstream_action) == nullptr &&
      reply->Find(actions.upstream_action) == nullptr) {
    return ReadingOf(Outcome::kUnexpected, "the data reply holds no channel response");
  }
  LoginReading reading;
  reading.outcome = Outcome::kRead;
  reading.bodies.emplace_back(BodyView(body));
  return reading;
}

}  // namespace

std::uint64_t SystemUnixMilliseconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

LoginReading ReadOverHnap(ModemSession& session, const BasicLogin& login, const HnapModem& known,
                          UnixMillisecondsClock clock) {
  // The password and everything derived from it go over HTTPS only.
  if (!session.https()) {
    return ReadingOf(Outcome::kUnexpected, "HNAP logins go over HTTPS only: nothing was sent");
  }
  std::optional<LoginReading> failure;
  const HnapModem modem = Learn(session, known, clock, failure);
  if (failure) return *std::move(failure);
  const HnapChannelActions& actions = ChannelActionsOf(*modem.models);
  HnapCaller caller(session, *modem.hmac, clock);
  // Whatever happens next, a later run need not ask again.
  const auto learnt = [&](LoginReading reading) {
    reading.learnt = HnapHint(modem);
    return reading;
  };

  // Step 1: the challenge, under the pre-login key.
  ByteBuffer challenge_body;
  const FetchResult challenge_fetch =
      caller.Call("Login", HnapChallengeRequestBody(login.user), kHnapPreLoginKey, challenge_body);
  const std::optional<HnapResponse> challenge =
      LoginResponse(challenge_fetch, challenge_body, "the login's challenge request", failure);
  if (!challenge) return learnt(*std::move(failure));
  if (const std::string* result = challenge->Field("LoginResult")) {
    if (auto refusal = Refusal(*result, session)) return learnt(*std::move(refusal));
  }
  const std::string* challenge_text = challenge->Field("Challenge");
  const std::string* public_key = challenge->Field("PublicKey");
  const std::string* uid = challenge->Field("Cookie");
  if (challenge_text == nullptr || public_key == nullptr || uid == nullptr) {
    return learnt(
        ReadingOf(Outcome::kUnexpected,
                  "the login's challenge reply lacks its Challenge, PublicKey or Cookie"));
  }

  // Step 2: the login, signed with the key it derives.
  const HnapKeys keys = DeriveHnapKeys(*modem.hmac, *public_key, login.password, *challenge_text);
  session.KeepPassword(login);
  session.KeepSecret(keys.private_key);
  session.KeepSecret(keys.login_password);
  session.SetCookie("uid", UriComponentEncoded(*uid));
  session.SetCookie("PrivateKey", UriComponentEncoded(keys.private_key));
  ByteBuffer login_body;
  const FetchResult login_fetch = caller.Call(
      "Login", HnapLoginBody(login.user, keys.login_password), keys.private_key, login_body);
  const std::optional<HnapResponse> logged_in =
      LoginResponse(login_fetch, login_body, "the login", failure);
  LoginReading reading;
  if (!logged_in) {
    reading = *std::move(failure);
  } else if (const std::string* result = logged_in->Field("LoginResult")) {
    if (auto refusal = Refusal(*result, session)) return learnt(*std::move(refusal));
    ByteBuffer data_body;
    const FetchResult data_fetch =
        caller.Call("GetMultipleHNAPs",
                    GetMultipleHnapsBody({actions.downstream_action, actions.upstream_action}),
                    keys.private_key, data_body);
    reading = DataReading(data_fetch, data_body, actions);
    if (reading.outcome == Outcome::kRead && *result == "OK_CHANGED") {
      reading.detail = "the modem asks for a new password (OK_CHANGED)";
    }
  } else {
    reading = ReadingOf(Outcome::kUnexpected, "the login's answer has no LoginResult");
  }

  // Past step 2 the modem may hold a session (even when its answer was lost):
  // release it where the model's page does.
  if (actions.logs_out) {
    session.StartLogout();
    ByteBuffer logout_body;
    const FetchResult logout =
        caller.Call("Logout", HnapLogoutBody(), keys.private_key, logout_body);
    reading.logged_out = logout.responded;
  }
  return learnt(std::move(reading));
}

bool IsHnapLoginPage(std::string_view, const HtmlPage& page, std::string_view body) {
  return HnapLoginPageModels(page, body).has_value();
}

namespace {

LoginReading ReadHnap(ModemSession& session, const BasicLogin& login) {
  return ReadOverHnap(session, login, ParseHnapHint(session.login_hint()), SystemUnixMilliseconds);
}

constexpr std::string_view kMb86xxWord = "mb86xx";
constexpr std::string_view kS3xWord = "s3x";
constexpr std::string_view kMd5Word = "md5";
constexpr std::string_view kSha256Word = "sha256";

}  // namespace

std::string HnapHint(const HnapModem& modem) {
  if (!modem.models || !modem.hmac) return std::string();
  return std::string(*modem.models == HnapModels::kMb86xx ? kMb86xxWord : kS3xWord) + " " +
         std::string(*modem.hmac == HnapHmac::kMd5 ? kMd5Word : kSha256Word);
}

HnapModem ParseHnapHint(std::string_view hint) {
  HnapModem modem;
  const std::size_t space = hint.find(' ');
  if (space == std::string_view::npos) return modem;
  const std::string_view models = hint.substr(0, space);
  const std::string_view hmac = hint.substr(space + 1);
  const bool known_models = models == kMb86xxWord || models == kS3xWord;
  const bool known_hmac = hmac == kMd5Word || hmac == kSha256Word;
  if (!known_models || !known_hmac) return modem;
  modem.models = models == kMb86xxWord ? HnapModels::kMb86xx : HnapModels::kS3x;
  modem.hmac = hmac == kMd5Word ? HnapHmac::kMd5 : HnapHmac::kSha256;
  return modem;
}

const PageLogin kHnapLogin = {"hnap", true, kLoginPagePath, IsHnapLoginPage, ReadHnap};
