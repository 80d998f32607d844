// HTTP retrieval of one status page (libcurl on POSIX, WinINet on Windows).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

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
};

class Fetcher {
 public:
  virtual ~Fetcher() = default;

  // Plain GET of |url|, given up at |deadline|; appends the response body to
  // |buffer|. Once a response arrived, |buffer| holds the bytes received even
  // when the body was cut off later; when none came, |buffer| is unchanged.
  virtual FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline deadline) = 0;

  // The same GET carrying |login| as HTTP Basic credentials, from the first
  // request on. Only a caller that knows the page asks for them sends them.
  // A client that cannot log in fails without sending anything.
  virtual FetchResult FetchPageWithLogin(const std::string& url, const BasicLogin& login,
                                         ByteBuffer& buffer, Deadline deadline);
};

// The platform's HTTP client.
std::unique_ptr<Fetcher> NewHttpFetcher();
