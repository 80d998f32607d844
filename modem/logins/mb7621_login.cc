#include "modem/logins/mb7621_login.h"

#include "modem/ascii_text.h"
#include "modem/crypto.h"
#include "modem/logins/form_encoding.h"
#include "modem/logins/login_page_text.h"
#include "modem/logins/login_steps.h"

namespace {

constexpr char kLoginPath[] = "/goform/login";
constexpr char kDataPath[] = "/MotoConnection.asp";
// Needs no session: it ends whichever one the modem holds.
constexpr char kLogoutPath[] = "/logout.asp";

// Every page's title is "<maker> Cable Modem : <page>"; the login form posts
// to /goform/login with the password field loginPassword.
bool IsLoginPage(std::string_view, const HtmlPage& page, std::string_view body) {
  return EndsWithIgnoringCase(page.title, "Login") &&
         HasFormPostingTo(body, "/goform/login", "loginPassword");
}

void LogIn(ModemSession& session, const BasicLogin& login, LoginReading& reading) {
  // The modem's own page escapes the password, then base64-encodes it; its
  // decoy field loginText is left out.
  const std::string password = Base64(JavaScriptEscape(login.password));
  ByteBuffer answer;
  std::string body = FormUrlEncoded({{"loginUsername", login.user}, {"loginPassword", password}});
  session.KeepPassword(login);
  session.KeepSecret(body);
  FetchResult fetch = session.Post(kLoginPath, kFormContentType, std::move(body), answer);
  // A good login and a refused one answer alike: the data page tells.
  if (NoWholeAnswer(session, fetch, "POST /goform/login", reading)) return;

  answer.clear();
  fetch = session.Get(kDataPath, answer);
  if (NoWholeAnswer(session, fetch, "GET /MotoConnection.asp", reading)) return;
  std::string page = TakeBodyText(answer);
  if (IsLoginPage(kDataPath, ReadHtmlTables(page), page)) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail =
        "the status page is still the login page after logging in: the password was refused, "
        "or another login took the modem's one session";
    return;
  }
  if (NotADataAnswer(fetch, "GET /MotoConnection.asp", reading)) return;
  reading.outcome = LoginReading::Outcome::kRead;
  reading.bodies.push_back(std::move(page));
}

LoginReading Read(ModemSession& session, const BasicLogin& login) {
  LoginReading reading;
  LogIn(session, login, reading);
  // Also after a failure: the login may have taken the modem's session.
  if (reading.outcome != LoginReading::Outcome::kCertificateRefused) {
    reading.logged_out = LogOutWithGet(session, kLogoutPath);
  }
  return reading;
}

}  // namespace

const PageLogin& Mb7621Login() {
  static const PageLogin login{"form", false, "/", IsLoginPage, Read};
  return login;
}
