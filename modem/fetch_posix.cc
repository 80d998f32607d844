// The page fetch on libcurl's easy interface.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "modem/fetch.h"

// The deadline relies on CURLOPT_QUICK_EXIT; the build refuses older ones.
#if LIBCURL_VERSION_NUM < 0x075700
#error "libcurl 7.87 or later is required (CURLOPT_QUICK_EXIT)"
#endif

namespace {

// A modem on the local network answers at once. The page's deadline is what
// stops a dead or misbehaving one; these limits only stand behind it, for a
// caller that gives a fetch more time than they allow.
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kStallBytesPerSecond = 1;
constexpr long kStallSeconds = 30;

// Redirects are followed like a browser would, but never off HTTP (no file://
// or other schemes chosen by whoever answers) and never in circles. A
// redirect is a response too: when its target is refused, is another scheme
// or lies past the limit, the fetch still counts as done, with an empty page,
// as libcurl drops the bodies of redirects it follows.
constexpr char kAllowedProtocols[] = "http,https";
constexpr long kMaxRedirects = 5;

struct CurlHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

// What one transfer has collected so far. The body goes straight into the
// caller's buffer, with no copy of its own.
struct Transfer {
  explicit Transfer(ByteBuffer& buffer) : body(buffer), start(buffer.size()) {}
  ByteBuffer& body;
  // The buffer's size before this transfer; its bytes stay as they were.
  const std::size_t start;
  // The header block being received belongs to a final (not 1xx) response.
  bool final_status = false;
  // A complete header block of a final response has arrived.
  bool response_arrived = false;
  // The body went past kMaxBodyBytes.
  bool cut_at_cap = false;
  // The header block being received offers HTTP Basic authentication.
  bool offers_basic = false;

  std::size_t Received() const { return body.size() - start; }
};

// True when header |line| is "|lower_name|:" in any case.
bool HasHeaderName(std::string_view line, std::string_view lower_name) {
  if (line.size() <= lower_name.size() || line[lower_name.size()] != ':') return false;
  for (std::size_t i = 0; i < lower_name.size(); ++i) {
    const char c = line[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower_name[i])
      return false;
  }
  return true;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* context) {
  Transfer& transfer = *static_cast<Transfer*>(context);
  const size_t length = size * count;
  const std::string_view line(data, length);
  if (line.substr(0, 5) == "HTTP/") {
    // "HTTP/1.1 100 Continue" is followed by the real status line.
    const size_t space = line.find(' ');
    transfer.final_status =
        space != std::string_view::npos && space + 1 < line.size() && line[space + 1] != '1';
    // Each response (a redirect, the final one) has its own challenges.
    transfer.offers_basic = false;
  } else if (HasHeaderName(line, "www-authenticate")) {
    if (OffersBasicAuthentication(line.substr(line.find(':') + 1))) transfer.offers_basic = true;
  } else if (line == "\r\n" || line == "\n") {
    if (transfer.final_status) transfer.response_arrived = true;
  }
  return length;
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* context) {
  Transfer& transfer = *static_cast<Transfer*>(context);
  const size_t length = size * count;
  const size_t taken = std::min(length, kMaxBodyBytes - transfer.Received());
  transfer.body.insert(transfer.body.end(), data, data + taken);
  if (taken < length) transfer.cut_at_cap = true;
  // Taking less than offered ends the transfer: past the cap the body counts
  // as cut off and keeps what fitted.
  return taken;
}

// The options every fetch shares, set once on the handle. Returns what the
// deadline does not cover when the library refuses an option it needs.
std::string SetSharedOptions(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  // Signals belong to the program, not to a resolver timeout.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // A name lookup still running at the deadline (a DNS server that never
  // answers, for the modem or a proxy) is left to finish on its own instead
  // of being waited for: the system resolver cannot be called off, and
  // waiting would keep the run well past its budget. The process ends soon
  // after and takes the lookup with it.
  std::string deadline_gap;
  if (curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L) != CURLE_OK) {
    deadline_gap =
        "this libcurl refuses CURLOPT_QUICK_EXIT: a name lookup that never answers holds the run "
        "past its deadline";
  }
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(kTransferChunk));
  // A proxy's tunnel reply is not the modem's response.
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBodyBytes);
  return deadline_gap;
}

// Points the handle at one fetch's error text and transfer, and away from
// them again when it goes out of scope, so the handle never holds a pointer
// to a fetch that is over.
class FetchLocals {
 public:
  FetchLocals(CURL* handle, char* error_text, Transfer* transfer, const BasicLogin* login)
      : handle_(handle) {
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, transfer);
    if (login != nullptr) {
      // Basic only, sent with the first request: no round trip to learn the
      // scheme, and never a weaker one chosen by whoever answers.
      curl_easy_setopt(handle_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(handle_, CURLOPT_USERNAME, login->user.c_str());
      curl_easy_setopt(handle_, CURLOPT_PASSWORD, login->password.c_str());
    }
  }
  // The handle serves the next page too: credentials go with this fetch only.
  ~FetchLocals() {
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(handle_, CURLOPT_PASSWORD, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  FetchLocals(const FetchLocals&) = delete;
  FetchLocals& operator=(const FetchLocals&) = delete;

 private:
  CURL* handle_;
};

class CurlFetcher : public Fetcher {
 public:
  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline deadline) override {
    return Fetch(url, nullptr, buffer, deadline);
  }

  FetchResult FetchPageWithLogin(const std::string& url, const BasicLogin& login,
                                 ByteBuffer& buffer, Deadline deadline) override {
    return Fetch(url, &login, buffer, deadline);
  }

 private:
  FetchResult Fetch(const std::string& url, const BasicLogin* login, ByteBuffer& buffer,
                    Deadline deadline) {
    const auto started = std::chrono::steady_clock::now();
    FetchResult result;
    // One handle for every page: a modem that keeps the connection open
    // serves the second page on the first page's connection. (It is not
    // reset between pages: libcurl 7.88 then reads into a buffer of the old
    // size.)
    if (!curl_) {
      curl_.reset(curl_easy_init());
      if (curl_) deadline_gap_ = SetSharedOptions(curl_.get());
    }
    if (!curl_) {
      result.error = "cannot start the HTTP client";
      return result;
    }
    result.deadline_gap = deadline_gap_;
    CURL* handle = curl_.get();
    // Room for the largest body up front: memory the body never reaches is
    // never touched, and growing would hold the old and the new copy at once.
    buffer.reserve(buffer.size() + kMaxBodyBytes);
    Transfer transfer(buffer);
    char error_text[CURL_ERROR_SIZE] = "";
    const FetchLocals locals(handle, error_text, &transfer, login);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // The deadline bounds everything: connect, redirects, a dripping or
    // endless body. At least 1 ms, as 0 would mean no limit at all.
    const auto now = std::chrono::steady_clock::now();
    const long remaining_ms = static_cast<long>(std::max<std::chrono::steady_clock::rep>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, remaining_ms);

    // A response whose body was then cut off (reset, short, stalled, over
    // the cap) still counts with what arrived; the code only explains.
    const CURLcode code = curl_easy_perform(handle);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (transfer.cut_at_cap) {
      result.error = "body cut off at " + std::to_string(kMaxBodyBytes) + " bytes";
    } else if (code != CURLE_OK) {
      result.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    }
    if (!transfer.response_arrived) {
      buffer.resize(transfer.start);
      if (result.error.empty()) result.error = "no response";
      return result;
    }

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    result.responded = true;
    result.whole = code == CURLE_OK && !transfer.cut_at_cap;
    result.http_status = static_cast<int>(status);
    result.bytes = transfer.Received();
    result.asks_for_basic_login = result.http_status == 401 && transfer.offers_basic;
    return result;
  }

  CurlHandle curl_;
  std::string deadline_gap_;
};

}  // namespace

std::unique_ptr<Fetcher> NewHttpFetcher() {
  // Once per process, before any handle; never undone, the process ends soon.
  static const CURLcode global_init = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)global_init;
  return std::make_unique<CurlFetcher>();
}
