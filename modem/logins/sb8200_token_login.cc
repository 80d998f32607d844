#include "modem/logins/sb8200_token_login.h"

#include <cstddef>

#include "modem/ascii_text.h"
#include "modem/logins/login_page_text.h"
#include "modem/logins/login_steps.h"

namespace {

constexpr char kDataPath[] = "/cmconnectionstatus.html";
// The data page's own table title: some builds answer the login with it.
constexpr char kDataMarker[] = "Downstream Bonded Channels";
// Tokens seen are 20 to 40 characters.
constexpr std::size_t kMaxTokenLength = 128;

bool HasLoginTitle(const HtmlPage& page) { return EqualsIgnoringAsciiCase(page.title, "Login"); }

// The Login page's script builds the login URL (?login_) or, on another
// build, stores the token as a cookie (createCookie("credential").
bool IsLoginPage(std::string_view, const HtmlPage& page, std::string_view body) {
  return HasLoginTitle(page) &&
         (body.find("?login_") != std::string_view::npos ||
          body.find("createCookie(\"credential\"") != std::string_view::npos);
}

bool IsTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=' || c == '-' || c == '_' || c == '.' || c == '~';
}

// The token in a login answer: one short word, blanks around it allowed.
// Anything else (markup, several words, lines) never goes into a URL.
std::string_view TokenIn(std::string_view body) {
  std::size_t begin = 0;
  std::size_t end = body.size();
  while (begin < end && static_cast<unsigned char>(body[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(body[end - 1]) <= ' ') --end;
  const std::string_view token = body.substr(begin, end - begin);
  if (token.empty() || token.size() > kMaxTokenLength) return {};
  for (const char c : token) {
    if (!IsTokenCharacter(c)) return {};
  }
  return token;
}

void LogIn(ModemSession& session, const BasicLogin& login, LoginReading& reading) {
  if (RefusesPlainHttp(session, reading)) return;
  // A login sent with an old session cookie is refused.
  session.DropCookie("sessionId");
  const std::string credentials = Base64(login.user + ":" + login.password);
  ByteBuffer answer;
  FetchResult fetch = session.Get(
      std::string(kDataPath) + "?login_" + credentials, answer,
      {{"Authorization", "Basic " + credentials}, {"X-Requested-With", "XMLHttpRequest"}});
  if (NoWholeAnswer(session, fetch, "the login (GET /cmconnectionstatus.html?login_...)",
                    reading)) {
    return;
  }
  std::string body = BodyText(answer);
  if (fetch.http_status == 401) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail = "the modem refused the login (HTTP 401)";
    return;
  }
  if (fetch.http_status == 200 && body.find(kDataMarker) != std::string::npos) {
    // This build answers the login with the data page itself.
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
  const std::string token(TokenIn(body));
  if (fetch.http_status != 200 || token.empty()) {
    reading.outcome = LoginReading::Outcome::kUnexpected;
    reading.detail = "the login answer (HTTP " + std::to_string(fetch.http_status) + ", " +
                     std::to_string(body.size()) +
                     " bytes) is neither a token, the data page nor the login page";
    return;
  }

  answer.clear();
  fetch = session.Get(std::string(kDataPath) + "?ct_" + token, answer);
  if (NoWholeAnswer(session, fetch, "GET /cmconnectionstatus.html?ct_...", reading)) return;
  body = BodyText(answer);
  if (HasLoginTitle(ReadHtmlTables(body))) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail =
        "the modem took the login but answered the data page with its login page (an expired "
        "token)";
    return;
  }
  if (NotADataAnswer(fetch, "GET /cmconnectionstatus.html", reading)) return;
  reading.outcome = LoginReading::Outcome::kRead;
  reading.bodies.push_back(std::move(body));
}

// No logout is known for this build: the session is left to expire.
LoginReading Read(ModemSession& session, const BasicLogin& login) {
  LoginReading reading;
  LogIn(session, login, reading);
  return reading;
}

}  // namespace

const PageLogin& Sb8200TokenLogin() {
  static const PageLogin login{"url-token", true, kDataPath, IsLoginPage, Read};
  return login;
}
