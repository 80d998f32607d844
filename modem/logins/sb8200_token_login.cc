#include "modem/logins/sb8200_token_login.h"

#include <cstddef>

#include "modem/ascii_text.h"
#include "modem/crypto.h"
#include "modem/logins/login_steps.h"

namespace {

constexpr char kDataPath[] = "/cmconnectionstatus.html";
// Build (b) only; needs no session.
constexpr char kLogoutPath[] = "/logout.html";
// The data page's own table title: some builds answer the login with it.
constexpr char kDataMarker[] = "Downstream Bonded Channels";
// The login page's script on build (b), which keeps the token as a cookie
// and reads the data at its plain path; other builds put it in the URL.
constexpr char kCredentialCookieMarker[] = "createCookie(\"credential\"";
// Tokens seen are 20 to 40 characters.
constexpr std::size_t kMaxTokenLength = 128;

bool HasLoginTitle(const HtmlPage& page) { return EqualsIgnoringAsciiCase(page.title, "Login"); }

bool IsDataPage(const FetchResult& fetch, std::string_view body) {
  return fetch.http_status == 200 && body.find(kDataMarker) != std::string_view::npos;
}

// The Login page's script builds the login URL (?login_) or, on build (b),
// stores the token as a cookie.
bool IsLoginPage(std::string_view, const HtmlPage& page, std::string_view body) {
  return HasLoginTitle(page) && (body.find("?login_") != std::string_view::npos ||
                                 body.find(kCredentialCookieMarker) != std::string_view::npos);
}

bool IsTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=' || c == '-' || c == '_' || c == '.' || c == '~';
}

// The token in a login answer: one short word, blanks around it allowed.
// Anything else (markup, several words, lines) never goes into a URL or a
// cookie.
std::string TokenIn(std::string_view body) {
  std::size_t begin = 0;
  std::size_t end = body.size();
  while (begin < end && static_cast<unsigned char>(body[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(body[end - 1]) <= ' ') --end;
  const std::string_view token = body.substr(begin, end - begin);
  if (token.empty() || token.size() > kMaxTokenLength) return {};
  for (const char c : token) {
    if (!IsTokenCharacter(c)) return {};
  }
  return std::string(token);
}

// The data page fetched with the session: still the login page means the
// login did not hold.
void ReadDataPage(ModemSession& session, const std::string& path, std::string_view request,
                  LoginReading& reading) {
  ByteBuffer answer;
  const FetchResult fetch = session.Get(path, answer);
  if (NoWholeAnswer(session, fetch, request, reading)) return;
  std::string body = TakeBodyText(answer);
  if (HasLoginTitle(ReadHtmlTables(body))) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail =
        "the modem took the login but answered the data page with its login page (an expired "
        "token)";
    return;
  }
  if (NotADataAnswer(fetch, request, reading)) return;
  reading.outcome = LoginReading::Outcome::kRead;
  reading.bodies.push_back(std::move(body));
}

// The login request, and the data page after it. |cookie_build|: build (b),
// whose token becomes the credential cookie; otherwise the token goes into
// the data page's URL with the sessionId cookie the modem set.
void LogIn(ModemSession& session, const BasicLogin& login, bool cookie_build,
           LoginReading& reading) {
  // A login sent with an old session cookie is refused.
  session.DropCookie("sessionId");
  session.KeepPassword(login);
  const std::string credentials = Base64(login.user + ":" + login.password);
  ByteBuffer answer;
  const FetchResult fetch = session.Get(
      std::string(kDataPath) + (cookie_build ? "?" : "?login_") + credentials, answer,
      {{"Authorization", "Basic " + credentials}, {"X-Requested-With", "XMLHttpRequest"}});
  if (NoWholeAnswer(session, fetch, "the login (GET /cmconnectionstatus.html?...)", reading)) {
    return;
  }
  std::string body = TakeBodyText(answer);
  if (fetch.http_status == 401) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail = "the modem refused the login (HTTP 401)";
    return;
  }
  if (IsDataPage(fetch, body)) {
    // Some builds answer the login with the data page itself.
    reading.outcome = LoginReading::Outcome::kRead;
    reading.bodies.push_back(std::move(body));
    return;
  }
  if (HasLoginTitle(ReadHtmlTables(body))) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail =
        "the modem answered the login with its login page: the user or password was refused, or "
        "another session holds the modem";
    return;
  }
  const std::string token = TokenIn(body);
  if (fetch.http_status != 200 || token.empty()) {
    reading.outcome = LoginReading::Outcome::kUnexpected;
    reading.detail = "the login answer (HTTP " + std::to_string(fetch.http_status) + ", " +
                     std::to_string(body.size()) +
                     " bytes) is neither a token, the data page nor the login page";
    return;
  }
  // The token stands for the credentials from here on.
  session.KeepSecret(token);
  if (cookie_build) {
    session.SetCookie("credential", token);
    ReadDataPage(session, kDataPath, "GET /cmconnectionstatus.html with the token", reading);
  } else {
    ReadDataPage(session, std::string(kDataPath) + "?ct_" + token,
                 "GET /cmconnectionstatus.html?ct_...", reading);
  }
}

LoginReading Read(ModemSession& session, const BasicLogin& login) {
  LoginReading reading;
  if (RefusesPlainHttp(session, reading)) return reading;
  // First the data page without credentials: its login page tells the
  // build, and the certificate is checked before the password goes out on
  // a platform that can check it only once a request was answered.
  ByteBuffer answer;
  const FetchResult fetch = session.Get(kDataPath, answer);
  if (NoWholeAnswer(session, fetch, "GET /cmconnectionstatus.html", reading)) return reading;
  std::string page = TakeBodyText(answer);
  if (IsDataPage(fetch, page)) {
    // No login asked for.
    reading.outcome = LoginReading::Outcome::kRead;
    reading.bodies.push_back(std::move(page));
    return reading;
  }
  const bool cookie_build = page.find(kCredentialCookieMarker) != std::string::npos;
  LogIn(session, login, cookie_build, reading);
  // Only build (b) has a logout known; it releases the modem's one session.
  if (cookie_build && reading.outcome != LoginReading::Outcome::kCertificateRefused) {
    reading.logged_out = LogOutWithGet(session, kLogoutPath);
  }
  return reading;
}

}  // namespace

const PageLogin& Sb8200TokenLogin() {
  static const PageLogin login{"url-token", true, kDataPath, IsLoginPage, Read};
  return login;
}
