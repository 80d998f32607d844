#include "modem/logins/modem_session.h"

#include "modem/ascii_text.h"
#include "modem/logins/set_cookie.h"

namespace {

// A query on these modems carries credentials or a session token (the
// SB8200's ?login_ and ?ct_): the log keeps only that there was one.
std::string LoggedPath(std::string_view path) {
  const std::size_t query = path.find('?');
  if (query == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, query)) + "?...";
}

// What the log may keep of |fetch|: no cookie values, no queries.
FetchResult LoggedFetch(FetchResult fetch, const std::string& origin) {
  if (!fetch.final_url.empty()) {
    const bool same_origin = fetch.final_url.compare(0, origin.size(), origin) == 0;
    fetch.final_url = same_origin ? origin + LoggedPath(fetch.final_url.substr(origin.size()))
                                  : LoggedPath(fetch.final_url);
  }
  if (!fetch.location.empty()) fetch.location = LoggedPath(fetch.location);
  for (std::string& cookie : fetch.set_cookies) {
    cookie = cookie.substr(0, cookie.find('='));
  }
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
  request.headers.emplace_back("Content-Type", std::string(content_type));
  request.body = std::move(content);
  return Send(std::move(request), path, body);
}

void ModemSession::SetCookie(std::string_view name, std::string_view value) {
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

const std::string* ModemSession::Cookie(std::string_view name) const {
  for (const auto& cookie : cookies_) {
    if (cookie.first == name) return &cookie.second;
  }
  return nullptr;
}

FetchResult ModemSession::Send(HttpRequest request, std::string_view path, ByteBuffer& body) {
  request.url = origin_ + std::string(path);
  request.follow_redirects = false;
  request.pinned_certificate = pinned_certificate_;
  if (!cookies_.empty()) {
    std::string header;
    for (const auto& cookie : cookies_) {
      if (!header.empty()) header += "; ";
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
  if (fetch.certificate_refused) certificate_refused_ = true;
  for (const std::string& set_cookie : fetch.set_cookies) {
    if (auto cookie = ParseSetCookie(set_cookie)) SetCookie(cookie->name, cookie->value);
  }
  requests_.push_back({request.method, LoggedPath(path), LoggedFetch(fetch, origin_)});
  return fetch;
}
