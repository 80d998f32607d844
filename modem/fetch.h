// HTTP retrieval of one status page (libcurl on POSIX, WinINet on Windows).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modem/basic_authentication.h"
#include "modem/types.h"

// Agent string sent with every request.
constexpr char kUserAgent[] = "Tessaril";
// Transfer chunk for each read.
constexpr std::size_t kTransferChunk = 4096;
// A body longer than this counts as cut off here, so a runaway server cannot
// exhaust memory. Status pages are 5 to 60 KB; decoded and split into lines a
// body takes up to four times its size.
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

// The moment a fetch gives up, whatever the modem is doing.
using Deadline = std::chrono::steady_clock::time_point;

// What one fetch saw. |responded| decides whether the page is read at all,
// |whole| whether its channels and counters are taken; the rest is told to
// the user.
struct FetchResult {
  // A response arrived (its status is not examined), even when its body was
  // cut off later.
  bool responded = false;
  // The final response's status code; 0 when none arrived.
  int http_status = 0;
  // Body bytes appended to the buffer.
  std::size_t bytes = 0;
  // Wall time the fetch took.
  double seconds = 0;
  // The HTTP client's own words: why no response came, or why the body was
  // cut off; empty after a complete response.
  std::string error;
  // The response's body arrived complete: no transfer error, no deadline, no
  // cut at kMaxBodyBytes. A body cut anywhere may end inside a cell.
  bool whole = false;
  // What the deadline does not cover with this HTTP client, when it refused
  // an option the deadline relies on; empty when it covers everything.
  std::string deadline_gap;
  // The final response was a 401 whose WWW-Authenticate header asks for HTTP
  // Basic authentication: the page wants a user and password (or refused the
  // ones sent).
  bool asks_for_basic_login = false;

  // Filled by Exchange only (but |set_cookies|, filled by every fetch).
  // The URL of the final response: the request's own, or where the redirects
  // it followed ended.
  std::string final_url = {};
  // The final response's Location header, as sent; empty when none.
  std::string location = {};
  // The final response's Set-Cookie header values, each as sent
  // ("credential=abc; path=/cgi-bin/").
  std::vector<std::string> set_cookies = {};
  // HTTPS: the SHA-256 of the DER bytes of the certificate the server
  // presented, 64 lower-case hex digits; empty over plain HTTP.
  std::string certificate_sha256 = {};
  // HTTPS: the server presented a certificate other than the request's
  // |pinned_certificate|; |certificate_sha256| names it. libcurl drops the
  // connection inside the handshake, before the request; WinINet learns the
  // certificate only from a bare HEAD / first, and checks the connection
  // that answered again after the request (see fetch_win.cc).
  bool certificate_refused = false;
};

// One request as a login exchange needs it.
struct HttpRequest {
  // "GET" or "POST".
  std::string method = "GET";
  // "http://host[:port]/path?query" or "https://...".
  std::string url;
  // Extra headers, name and value, sent as given: Cookie, Authorization,
  // Content-Type, SOAPAction, HNAP_AUTH, X-Requested-With. The client adds no
  // cookies of its own and keeps none.
  std::vector<std::pair<std::string, std::string>> headers;
  // The body of a POST.
  std::string body;
  // Follow redirects (plain HTTP to HTTPS, say) like FetchPage does. A login
  // reads its redirects itself: a POST is never repeated elsewhere.
  bool follow_redirects = false;
  // HTTPS: the certificate the server must present, as in
  // FetchResult::certificate_sha256; empty accepts any (its fingerprint is
  // reported so that the caller can pin it). Modems sign their own
  // certificates, so no chain is ever verified: this pin is the check.
  std::string pinned_certificate;
};

class Fetcher {
 public:
  virtual ~Fetcher() = default;

  // Plain GET of |url|, given up at |deadline|; appends the response body to
  // |buffer|. Once a response arrived, |buffer| holds the bytes received even
  // when the body was cut off later; when none came, |buffer| is unchanged.
  virtual FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline deadline) = 0;

  // The same GET carrying |login| as HTTP Basic credentials, from the first
  // request on, through SendKeepingChallengeCookies. Only a caller that
  // knows the page asks for them sends them. A client that cannot log in
  // fails without sending anything.
  virtual FetchResult FetchPageWithLogin(const std::string& url, const BasicLogin& login,
                                         ByteBuffer& buffer, Deadline deadline);

  // Sends |request|, given up at |deadline|; appends the response body to
  // |buffer| as FetchPage does. Plain HTTP or HTTPS with old TLS (1.0 to
  // 1.2, legacy ciphers) as modems speak it, and never a chain check: the
  // pin stands in for it. A client that cannot fails without sending.
  virtual FetchResult Exchange(const HttpRequest& request, ByteBuffer& buffer, Deadline deadline);
};

// Sends a request carrying HTTP Basic credentials through |send|, which adds
// |cookie_header| as its Cookie header (none when empty). Some modems set a
// cookie (XSRF_TOKEN) with their 401 and refuse credentials that come
// without it: when the answer is a 401 asking for Basic that sets cookies
// the request did not carry, it goes once more with them, in place of the
// 401 (whose body leaves |buffer|). Never more than twice: a second 401 is
// the answer.
FetchResult SendKeepingChallengeCookies(
    ByteBuffer& buffer, const std::function<FetchResult(const std::string& cookie_header)>& send);

// The platform's HTTP client.
std::unique_ptr<Fetcher> NewHttpFetcher();
