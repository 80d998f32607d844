/*
 * Every request goes through Send. It joins origin and path, turns redirects off, attaches the pin
 * and the cookies, and exchanges within the current deadline. Then it records the certificate,
 * stores the cookies ParseSetCookie reads and logs a scrubbed copy. KeepPassword and KeepSecret
 * grow the list that Redacted replaces. Each log copy is scrubbed when its request is sent, so a
 * secret must be kept before the request that could echo it. StartLogout switches the deadline for
 * the requests after it.
 */
#include "modem/logins/modem_session.h"

#include <algorithm>

#include "modem/ascii_text.h"
#include "modem/crypto.h"
#include "modem/logins/form_encoding.h"
#include "modem/logins/set_cookie.h"

namespace {

// A query on these modems carries credentials or a session token (the
// SB8200's ?login_ and ?ct_): the log keeps only that there was one.
std::string LoggedPath(std::string_view path) {
  // Example: "/status?x=1" is logged as "/status?..."; a path without '?' is kept whole.
  const std::size_t query = path.find('?');
  if (query == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, query)) + "?...";
}

// |encoded| with the hex digits of each %XX and %uXXXX in lower case, as some
// servers write them back.
std::string LowerHexEscapes(std::string encoded) {
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') continue;
    // Each '%' is followed by two digits, or by 'u' and four. For example, "%2F" becomes "%2f" and
    // "%u00E9" becomes "%u00e9".
    const std::size_t digits = i + 1 < encoded.size() && encoded[i + 1] == 'u' ? 5 : 2;
    for (std::size_t k = i + 1; k <= i + digits && k < encoded.size(); ++k) {
      encoded[k] = ToLowerAscii(encoded[k]);
    }
  }
  return encoded;
}

// What the log may keep of |fetch|: no cookie values, no queries, no secret.
FetchResult LoggedFetch(FetchResult fetch, const std::string& origin, const ModemSession& session) {
  if (!fetch.final_url.empty()) {
    // Within the origin only the query is cut from the rest of the URL; elsewhere the whole URL
    // goes through LoggedPath.
    const bool same_origin = fetch.final_url.compare(0, origin.size(), origin) == 0;
    fetch.final_url = same_origin ? origin + LoggedPath(fetch.final_url.substr(origin.size()))
                                  : LoggedPath(fetch.final_url);
  }
  if (!fetch.location.empty()) fetch.location = LoggedPath(fetch.location);
  for (std::string& cookie : fetch.set_cookies) {
    // Keeps the text before the first '=', which is the cookie's name.
    cookie = session.Redacted(cookie.substr(0, cookie.find('=')));
  }
  // Redaction comes last and uses the secrets kept so far.
  fetch.final_url = session.Redacted(fetch.final_url);
  fetch.location = session.Redacted(fetch.location);
  fetch.error = session.Redacted(fetch.error);
  return fetch;
}

}  // namespace

ModemSession::ModemSession(Fetcher& fetcher, std::string origin, std::string pinned_certificate,
                           Deadline deadline, Deadline logout_deadline)
    : fetcher_(fetcher),
      origin_(std::move(origin)),
      pinned_certificate_(std::move(pinned_certificate)),
      deadline_(deadline),
      logout_deadline_(logout_deadline) {}

bool ModemSession::https() const {
  constexpr std::string_view kScheme = "https://";
  return origin_.size() >= kScheme.size() &&
         EqualsIgnoringAsciiCase(std::string_view(origin_).substr(0, kScheme.size()), kScheme);
}

FetchResult ModemSession::Get(std::string_view path, ByteBuffer& body,
                              std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request;
  request.method = "GET";
  request.headers = std::move(headers);
  return Send(std::move(request), path, body);
}

FetchResult ModemSession::Post(std::string_view path, std::string_view content_type,
                               std::string content, ByteBuffer& body,
                               std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request;
  request.method = "POST";
  request.headers = std::move(headers);
  // Content-Type goes after the caller's headers.
  request.headers.emplace_back("Content-Type", std::string(content_type));
  request.body = std::move(content);
  return Send(std::move(request), path, body);
}

void ModemSession::SetCookie(std::string_view name, std::string_view value) {
  // Empty names or values are ignored, so an empty Set-Cookie leaves an earlier value in place. A
  // known name is updated where it stands, which keeps the send order.
  if (name.empty() || value.empty()) return;
  for (auto& cookie : cookies_) {
    if (cookie.first == name) {
      cookie.second = std::string(value);
      return;
    }
  }
  cookies_.emplace_back(std::string(name), std::string(value));
}

void ModemSession::DropCookie(std::string_view name) {
  for (auto it = cookies_.begin(); it != cookies_.end(); ++it) {
    if (it->first == name) {
      cookies_.erase(it);
      return;
    }
  }
}

// The pointer points into cookies_ and may dangle after a later SetCookie or DropCookie.
const std::string* ModemSession::Cookie(std::string_view name) const {
  for (const auto& cookie : cookies_) {
    if (cookie.first == name) return &cookie.second;
  }
  return nullptr;
}

FetchResult ModemSession::Send(HttpRequest request, std::string_view path, ByteBuffer& body) {
  request.url = origin_ + std::string(path);
  // Redirects come back as the answer itself, so callers see the 3xx status and Location.
  request.follow_redirects = false;
  request.pinned_certificate = pinned_certificate_;
  if (!cookies_.empty()) {
    std::string header;
    for (const auto& cookie : cookies_) {
      if (!header.empty()) header += "; ";
      // Example: cookies a=1 then b=2 give "a=1; b=2".
      header += cookie.first + "=" + cookie.second;
    }
    request.headers.emplace_back("Cookie", std::move(header));
  }
  FetchResult fetch = fetcher_.Exchange(request, body, deadline_);
  if (!fetch.certificate_sha256.empty()) {
    certificate_ = fetch.certificate_sha256;
    // Unpinned, the first certificate seen holds for the rest of the run: a
    // password never follows a change of server halfway through.
    if (pinned_certificate_.empty() && !fetch.certificate_refused) {
      pinned_certificate_ = fetch.certificate_sha256;
    }
  }
  // Once refused, certificate_refused() stays true for the rest of the run.
  if (fetch.certificate_refused) certificate_refused_ = true;
  for (const std::string& set_cookie : fetch.set_cookies) {
    // Stored after the exchange, so a cookie set by this answer goes out with the next request.
    if (auto cookie = ParseSetCookie(set_cookie)) SetCookie(cookie->name, cookie->value);
  }
  requests_.push_back({request.method, LoggedPath(path), LoggedFetch(fetch, origin_, *this)});
  return fetch;
}

void ModemSession::KeepPassword(const BasicLogin& login) {
  if (login.password.empty()) return;
  KeepSecret(login.password);
  KeepSecret(Base64(login.password));
  KeepSecret(Base64(JavaScriptEscape(login.password)));
  KeepSecret(Base64(login.user + ":" + login.password));
}

void ModemSession::KeepSecret(std::string_view sent) {
  if (sent.empty()) return;
  const std::string form = FormValueEncoded(sent);
  std::string percent_space = form;  // a '+' in it can only stand for a space
  // The search resumes at the inserted '%', which never matches, so each '+' is replaced once:
  // "a+b" becomes "a%20b".
  for (std::size_t at = percent_space.find('+'); at != std::string::npos;
       at = percent_space.find('+', at)) {
    percent_space.replace(at, 1, "%20");
  }
  const std::string forms[] = {std::string(sent), form,
                               percent_space,     UriComponentEncoded(sent),
                               UriEncoded(sent),  JavaScriptEscape(sent)};
  for (const std::string& encoded : forms) {
    // Each of the six encodings is kept as written and with lower-case hex escapes; duplicates are
    // skipped.
    for (std::string variant : {encoded, LowerHexEscapes(encoded)}) {
      if (std::find(secrets_.begin(), secrets_.end(), variant) != secrets_.end()) continue;
      secrets_.push_back(std::move(variant));
    }
  }
  // Sorted longest first; the sort is stable, so secrets of equal length keep their order.
  std::stable_sort(secrets_.begin(), secrets_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string ModemSession::Redacted(std::string_view text) const {
  if (secrets_.empty()) return std::string(text);
  std::string redacted;
  std::size_t at = 0;
  while (at < text.size()) {
    // At each byte the first secret in list order that matches there wins, so a kept form body
    // beats the password inside it; if none matches, one byte is copied.
    const auto found = std::find_if(secrets_.begin(), secrets_.end(), [&](const std::string& s) {
      return text.compare(at, s.size(), s) == 0;
    });
    if (found == secrets_.end()) {
      redacted += text[at++];
      continue;
    }
    redacted += kRedacted;
    at += found->size();
  }
  return redacted;
}
