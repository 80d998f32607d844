/*
 * Reads the status page of a modem whose login is a form posted with a nonce the client picks.
 * Sb6190NonceExchange first fetches the login page, whose forms tell whether user and password go
 * as separate fields or packed into one "arguments" field. LogIn then posts the form, reads the
 * "Url:" or "Error:" answer and fetches the status page, filling one LoginReading. Once the login
 * page was read, a logout posting the same nonce follows unless the certificate was refused. Read
 * draws a fresh nonce, and the exchange takes it as a parameter so the same value reaches both the
 * login and the logout.
 */
#include "modem/logins/sb6190_nonce_login.h"

#include <random>

#include "modem/ascii_text.h"
#include "modem/crypto.h"
#include "modem/logins/form_encoding.h"
#include "modem/logins/login_page_text.h"
#include "modem/logins/login_steps.h"

namespace {

constexpr char kLoginPath[] = "/cgi-bin/adv_pwd_cgi";
constexpr char kDataPath[] = "/cgi-bin/status";
constexpr char kLogoutPath[] = "/cgi-bin/logout";
// NewLoginNonce makes nonces of exactly this many decimal digits.
constexpr std::size_t kNonceDigits = 8;

// Its script posts to adv_pwd_cgi with the nonce field ar_nonce.
bool IsLoginPage(std::string_view, const HtmlPage& page, std::string_view body) {
  // All three must hold: a "Login" title in any letter case, plus both names the login script
  // uses.
  return EqualsIgnoringAsciiCase(page.title, "Login") &&
         body.find("adv_pwd_cgi") != std::string_view::npos &&
         body.find("ar_nonce") != std::string_view::npos;
}

// Strips every byte up to and including the space (0x20) from both ends, so line breaks and tabs
// around the answer do not hide its prefix; "\r\nError: bad\n" becomes "Error: bad".
std::string_view TrimmedText(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The packed build's form has no user and password inputs but a hidden
// "arguments" that its script fills with both.
bool IsPackedForm(std::string_view login_page) {
  // The first form with an "arguments" input and no "password" input marks the packed build; a
  // page with no such form reads as the unpacked one.
  for (const HtmlForm& form : ReadForms(login_page)) {
    bool arguments = false;
    bool password = false;
    for (const std::string& input : form.input_names) {
      arguments = arguments || input == "arguments";
      password = password || input == "password";
    }
    if (arguments && !password) return true;
  }
  return false;
}

std::string LoginForm(ModemSession& session, const BasicLogin& login, std::string_view nonce,
                      bool packed) {
  if (!packed) {
    return FormUrlEncoded(
        {{"username", login.user}, {"password", login.password}, {"ar_nonce", nonce}});
  }
  // As reported of that build's script: base64 of the URI-encoded pair.
  const std::string arguments =
      Base64(UriEncoded("username=" + login.user + ":password=" + login.password));
  // This value carries the password, so it goes to KeepSecret as well as the whole form below.
  session.KeepSecret(arguments);
  return FormUrlEncoded({{"arguments", arguments}, {"ar_nonce", nonce}});
}

void LogIn(ModemSession& session, const BasicLogin& login, std::string_view nonce, bool packed,
           LoginReading& reading) {
  ByteBuffer answer;
  std::string form = LoginForm(session, login, nonce, packed);
  // The password and the encoded form are given to the session before the POST sends them.
  session.KeepPassword(login);
  session.KeepSecret(form);
  FetchResult fetch = session.Post(kLoginPath, kFormContentType, std::move(form), answer,
                                   {{"X-Requested-With", "XMLHttpRequest"}});
  if (NoWholeAnswer(session, fetch, "POST /cgi-bin/adv_pwd_cgi", reading)) return;
  const std::string body = BodyText(answer);
  const std::string_view text = TrimmedText(body);
  constexpr std::string_view kRefused = "Error:";
  // substr clamps at the end, so an answer shorter than "Error:" simply does not match; "Error:
  // Wrong password" gives the detail "the modem refused the login: " followed by ModemWords of "
  // Wrong password".
  if (text.substr(0, kRefused.size()) == kRefused) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail = "the modem refused the login";
    const std::string words = ModemWords(text.substr(kRefused.size()), session);
    if (!words.empty()) reading.detail += ": " + words;
    return;
  }
  // Whatever path follows Url:, the data page is the one to fetch.
  if (fetch.http_status != 200 || text.substr(0, 4) != "Url:") {
    reading.outcome = LoginReading::Outcome::kUnexpected;
    reading.detail = "the login answer (HTTP " + std::to_string(fetch.http_status) + ", " +
                     std::to_string(body.size()) + " bytes) says neither Url: nor Error:";
    return;
  }

  answer.clear();
  fetch = session.Get(kDataPath, answer);
  if (NoWholeAnswer(session, fetch, "GET /cgi-bin/status", reading)) return;
  std::string page = TakeBodyText(answer);
  // Checked before NotADataAnswer, so a status page that is still the login form reads as kRefused
  // rather than as another failure.
  if (IsLoginPage(kDataPath, ReadHtmlTables(page), page)) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail = "the status page is still the login page after the modem took the login";
    return;
  }
  if (NotADataAnswer(fetch, "GET /cgi-bin/status", reading)) return;
  reading.outcome = LoginReading::Outcome::kRead;
  reading.bodies.push_back(std::move(page));
}

// Each run draws its own nonce.
LoginReading Read(ModemSession& session, const BasicLogin& login) {
  return Sb6190NonceExchange(session, login, NewLoginNonce());
}

}  // namespace

LoginReading Sb6190NonceExchange(ModemSession& session, const BasicLogin& login,
                                 std::string_view nonce) {
  LoginReading reading;
  // The login page first: its inputs tell the packed build from the other.
  ByteBuffer page;
  const FetchResult fetch = session.Get(kLoginPath, page);
  if (NoWholeAnswer(session, fetch, "GET /cgi-bin/adv_pwd_cgi", reading)) return reading;
  LogIn(session, login, nonce, IsPackedForm(BodyView(page)), reading);
  // Nothing was sent on a refused certificate, so no logout; after a refusal or an unexpected
  // answer the logout is still posted.
  if (reading.outcome == LoginReading::Outcome::kCertificateRefused) return reading;
  // The modem's own page logs out by posting the login's nonce as the whole
  // body, not as a form field.
  session.StartLogout();
  ByteBuffer body;
  // logged_out only records that the modem answered the logout POST, not what it said.
  reading.logged_out = session
                           .Post(kLogoutPath, kFormContentType, std::string(nonce), body,
                                 {{"X-Requested-With", "XMLHttpRequest"}})
                           .responded;
  return reading;
}

std::string NewLoginNonce() {
  std::random_device source;
  std::uniform_int_distribution<int> digit(0, 9);
  std::string nonce;
  // Each character is '0' plus a uniform digit from random_device, so a nonce such as "04917362"
  // keeps its leading zero.
  for (std::size_t i = 0; i < kNonceDigits; ++i) nonce += static_cast<char>('0' + digit(source));
  return nonce;
}

const PageLogin& Sb6190NonceLogin() {
  // Built once on the first call; not HTTPS-only, detection reads the login path, and no
  // leads_to_login_page test is set.
  static const PageLogin login{"nonce-form", false, kLoginPath, IsLoginPage, Read};
  return login;
}
