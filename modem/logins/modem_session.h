// The requests of one run to a modem behind a login: one origin (scheme,
// host and port), the cookies the modem set in this run, the certificate pin
// kept on every HTTPS request. Nothing of it outlives the run.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modem/basic_authentication.h"
#include "modem/fetch.h"

// One request made, for -VERBOSE and the tests: never its headers or body.
struct SessionRequest {
  std::string method;
  std::string path;
  FetchResult fetch;
};

class ModemSession {
 public:
  // |origin| is "http://host[:port]" or "https://host[:port]".
  // |pinned_certificate|: as HttpRequest's. Requests give up at |deadline|;
  // the logout may run on to |logout_deadline| (the end of the run's budget),
  // so that a login that ran into its deadline is still released.
  ModemSession(Fetcher& fetcher, std::string origin, std::string pinned_certificate,
               Deadline deadline, Deadline logout_deadline);

  // From here on requests may use the time kept for the logout.
  void StartLogout() {
    deadline_ = logout_deadline_;
    if (!logout_started_) logout_from_ = requests_.size();
    logout_started_ = true;
  }

  // What an earlier run learnt of this modem's login (LoginReading::learnt);
  // empty when nothing.
  void set_login_hint(std::string hint) { login_hint_ = std::move(hint); }
  const std::string& login_hint() const { return login_hint_; }

  // GET |path| (with its query) at the origin. Redirects are not followed.
  FetchResult Get(std::string_view path, ByteBuffer& body,
                  std::vector<std::pair<std::string, std::string>> headers = {});
  // POST |content| as |content_type| to |path|.
  FetchResult Post(std::string_view path, std::string_view content_type, std::string content,
                   ByteBuffer& body, std::vector<std::pair<std::string, std::string>> headers = {});

  // The cookies sent with every request, in the order set; a Set-Cookie
  // answer replaces a cookie of the same name. Empty values are dropped.
  void SetCookie(std::string_view name, std::string_view value);
  void DropCookie(std::string_view name);
  const std::string* Cookie(std::string_view name) const;

  // What the reports must never show: the password in every form a login
  // sends it, and what a login derived from it. A modem that echoes a
  // request in an error text or a page gives it all back; Redacted takes it
  // out of whatever this session's modem wrote before the run reports it.
  //
  // |login|'s password as it is, URL-encoded in each way a form or script
  // writes it, escaped, and base64 of it, of it escaped and of "user:password".
  void KeepPassword(const BasicLogin& login);
  // A value the login sent that holds the password or was derived from it (a
  // whole form body, a key), as it is and URL-encoded in each way.
  void KeepSecret(std::string_view sent);
  // |text| with every kept secret written as kRedacted.
  std::string Redacted(std::string_view text) const;
  static constexpr char kRedacted[] = "(hidden)";

  const std::string& origin() const { return origin_; }
  bool https() const;
  Deadline deadline() const { return deadline_; }
  // Every request made, in order.
  const std::vector<SessionRequest>& requests() const { return requests_; }
  // The requests before the logout began: the login's and the data's.
  std::size_t requests_before_logout() const {
    return logout_started_ ? logout_from_ : requests_.size();
  }
  // The certificate the modem presented (HTTPS), and whether it was refused
  // for not being the pinned one.
  const std::string& certificate() const { return certificate_; }
  bool certificate_refused() const { return certificate_refused_; }

 private:
  FetchResult Send(HttpRequest request, std::string_view path, ByteBuffer& body);

  Fetcher& fetcher_;
  std::string origin_;
  std::string pinned_certificate_;
  Deadline deadline_;
  Deadline logout_deadline_;
  std::vector<std::pair<std::string, std::string>> cookies_;
  std::vector<SessionRequest> requests_;
  bool logout_started_ = false;
  std::size_t logout_from_ = 0;
  std::string certificate_;
  bool certificate_refused_ = false;
  std::string login_hint_;
  // Longest first, so that a whole body goes before the password inside it.
  std::vector<std::string> secrets_;
};
