/*
 * Shared steps of the page logins. NoWholeAnswer, RefusesPlainHttp and NotADataAnswer each fill a
 * LoginReading and return true when the caller should stop. ModemWords shortens modem text for a
 * detail.
 */
#include "modem/logins/login_steps.h"

#include <cstddef>

namespace {

// Enough for a modem's error sentence.
constexpr std::size_t kMaxModemWords = 120;

}  // namespace

std::string BodyText(const ByteBuffer& body) { return std::string(body.begin(), body.end()); }

std::string TakeBodyText(ByteBuffer& body) {
  std::string text = BodyText(body);
  // Swapping with an empty buffer frees its storage, which clear() would keep.
  ByteBuffer().swap(body);
  return text;
}

bool NoWholeAnswer(const ModemSession& session, const FetchResult& fetch, std::string_view request,
                   LoginReading& reading) {
  // Checked first, and on the session as well, so a refusal on an earlier request of the run is
  // still reported.
  if (session.certificate_refused() || fetch.certificate_refused) {
    reading.outcome = LoginReading::Outcome::kCertificateRefused;
    reading.detail = "the modem presented a certificate other than the one remembered";
    return true;
  }
  if (fetch.responded && fetch.whole) return false;
  reading.outcome = LoginReading::Outcome::kNoResponse;
  reading.detail = std::string(fetch.responded ? "the answer to " : "no answer to ") +
                   std::string(request) + (fetch.responded ? " was cut off" : "");
  if (!fetch.error.empty()) reading.detail += ": " + fetch.error;
  return true;
}

bool RefusesPlainHttp(const ModemSession& session, LoginReading& reading) {
  if (session.https()) return false;
  reading.outcome = LoginReading::Outcome::kUnexpected;
  reading.detail =
      "this modem's login is spoken only over HTTPS; the password is not sent over "
      "plain HTTP";
  return true;
}

bool NotADataAnswer(const FetchResult& fetch, std::string_view request, LoginReading& reading) {
  const int status = fetch.http_status;
  if (status >= 200 && status < 300) return false;
  const bool redirect = status >= 300 && status < 400;
  // Any 3xx counts as refused, and any other status outside 2xx as unexpected. For example, 302
  // gives "GET /x answered HTTP 302 (a redirect): not logged in".
  reading.outcome = redirect ? LoginReading::Outcome::kRefused : LoginReading::Outcome::kUnexpected;
  reading.detail = std::string(request) + " answered HTTP " + std::to_string(status) +
                   (redirect ? " (a redirect): not logged in" : "");
  return true;
}

bool LogOutWithGet(ModemSession& session, std::string_view path) {
  // Called before the Get, so the request runs on the logout deadline and is counted after
  // requests_before_logout(). The body is discarded.
  session.StartLogout();
  ByteBuffer body;
  return session.Get(path, body).responded;
}

std::string ModemWords(std::string_view text, const ModemSession& session) {
  std::string words;
  bool blank = false;
  for (const char c : session.Redacted(text)) {
    const auto byte = static_cast<unsigned char>(c);
    // Every byte up to space, and DEL, acts as a break: runs of them collapse to one space, and
    // leading or trailing blanks vanish.
    if (byte <= ' ' || byte == 0x7f) {
      blank = true;
      continue;
    }
    if (blank && !words.empty()) words += ' ';
    blank = false;
    words += c;
  }
  // A secret with blanks or control characters in it, echoed with others.
  words = session.Redacted(words);
  if (words.size() > kMaxModemWords) {
    std::size_t cut = kMaxModemWords;
    // Never end inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xc0) == 0x80) --cut;
    words = words.substr(0, cut) + "...";
  }
  return words;
}
