#include "modem/logins/cm3500b_login.h"

#include "modem/ascii_text.h"
#include "modem/logins/form_encoding.h"
#include "modem/logins/login_page_text.h"
#include "modem/logins/login_steps.h"

namespace {

constexpr char kLoginPath[] = "/cgi-bin/login_cgi";
constexpr char kDataPath[] = "/cgi-bin/status_cgi";
constexpr char kLogoutPath[] = "/cgi-bin/logout_cgi";
// The heading over the data page's first table (<h4> Downstream QAM </h4>).
constexpr char kDataMarker[] = "Downstream QAM";

// Titled "<product line> Login", its form posting (relatively) to login_cgi.
bool IsLoginPage(std::string_view, const HtmlPage& page, std::string_view body) {
  return EndsWithIgnoringCase(page.title, " Login") &&
         HasFormPostingTo(body, "login_cgi", "password");
}

bool IsDataPage(std::string_view body) { return ContainsIgnoringCase(body, kDataMarker); }

void LogIn(ModemSession& session, const BasicLogin& login, LoginReading& reading) {
  ByteBuffer answer;
  std::string body = FormUrlEncoded({{"username", login.user}, {"password", login.password}});
  session.KeepPassword(login);
  session.KeepSecret(body);
  FetchResult fetch = session.Post(kLoginPath, kFormContentType, std::move(body), answer);
  // What the login answers has not been seen: the status page tells.
  if (NoWholeAnswer(session, fetch, "POST /cgi-bin/login_cgi", reading)) return;

  answer.clear();
  fetch = session.Get(kDataPath, answer);
  if (NoWholeAnswer(session, fetch, "GET /cgi-bin/status_cgi", reading)) return;
  std::string page = TakeBodyText(answer);
  if (IsLoginPage(kDataPath, ReadHtmlTables(page), page)) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail = "the status page is still the login page after logging in";
    return;
  }
  if (NotADataAnswer(fetch, "GET /cgi-bin/status_cgi", reading)) return;
  if (!IsDataPage(page)) {
    reading.outcome = LoginReading::Outcome::kUnexpected;
    reading.detail = "the status page has neither its tables nor the login form";
    return;
  }
  reading.outcome = LoginReading::Outcome::kRead;
  reading.bodies.push_back(std::move(page));
}

LoginReading Read(ModemSession& session, const BasicLogin& login) {
  LoginReading reading;
  if (RefusesPlainHttp(session, reading)) return reading;
  // First the status page without credentials, so that the certificate is
  // checked before the password goes out on a platform that can check it
  // only once a request was answered.
  ByteBuffer answer;
  const FetchResult fetch = session.Get(kDataPath, answer);
  if (NoWholeAnswer(session, fetch, "GET /cgi-bin/status_cgi", reading)) return reading;
  std::string page = TakeBodyText(answer);
  if (fetch.http_status == 200 && IsDataPage(page)) {
    // No login asked for.
    reading.outcome = LoginReading::Outcome::kRead;
    reading.bodies.push_back(std::move(page));
    return reading;
  }
  LogIn(session, login, reading);
  // Also after a failure past the login, so that no session is left open.
  if (reading.outcome != LoginReading::Outcome::kCertificateRefused) {
    reading.logged_out = LogOutWithGet(session, kLogoutPath);
  }
  return reading;
}

}  // namespace

const PageLogin& Cm3500bLogin() {
  static const PageLogin login{"form", true, kDataPath, IsLoginPage, Read};
  return login;
}
