// FetchPage and Exchange through WinINet, the system's HTTP client, with its
// defaults for proxy; never through its cache.
#include <windows.h>
// After windows.h, which they need.
#include <wincrypt.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modem/crypto.h"
#include "modem/fetch.h"
#include "modem/wide_text_win.h"

namespace {

// WinINet's own limits, 10 s to connect and 30 s without a byte, as a second
// line behind the deadline. Set on the internet handle, they pass to the
// request it opens.
constexpr DWORD kConnectTimeoutMilliseconds = 10 * 1000;
constexpr DWORD kStallTimeoutMilliseconds = 30 * 1000;

// A status page from the cache would be an old reading passed off as new:
// every fetch goes to the modem, and leaves nothing in the cache behind.
// WinINet's own answer to a 401 (asking the user, trying cached passwords)
// is turned off too: credentials go only where the caller sends them.
constexpr DWORD kRequestFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTH;
// Every request carries its cookies by hand: WinINet neither sends nor keeps
// any (a cookie a modem set would otherwise go with later requests, even of
// later runs).
constexpr DWORD kNoCookies = INTERNET_FLAG_NO_COOKIES;

// What a modem's self-signed certificate fails: no chain to a known root, a
// name that is not the modem's address, dates long past, any usage, a
// signature of an old hash, no revocation list. The pin stands in for all of
// it, and these flags go on a modem's HTTPS exchange alone, once its
// certificate matched the pin.
constexpr DWORD kIgnoredCertificateErrors =
    SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
    SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_REVOCATION |
    SECURITY_FLAG_IGNORE_WRONG_USAGE | SECURITY_FLAG_IGNORE_WEAK_SIGNATURE;

// Closes a WinINet handle when it goes out of scope; declared in the order the
// handles are opened, so they close request first, internet handle last.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_ != nullptr) InternetCloseHandle(handle_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;

  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// Best effort: a system that refuses the option keeps its default.
void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  InternetSetOptionW(handle, option, &milliseconds, sizeof(milliseconds));
}

// WinINet's own text for |error|, else its number.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
      (error >= INTERNET_ERROR_BASE && error <= INTERNET_ERROR_LAST ? FORMAT_MESSAGE_FROM_HMODULE
                                                                    : FORMAT_MESSAGE_FROM_SYSTEM);
  const DWORD length = FormatMessageW(flags, GetModuleHandleW(L"wininet.dll"), error, 0,
                                      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result;
  if (length > 0) {
    std::wstring message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
      message.pop_back();
    }
    result = WideToUtf8(message);
  }
  if (text != nullptr) LocalFree(text);
  const std::string number = "WinINet error " + std::to_string(error);
  return result.empty() ? number : result + " (" + number + ")";
}

int StatusCode(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                      nullptr)) {
    return 0;
  }
  return static_cast<int>(status);
}

// Every value of the response header |query| asks for, in order.
std::vector<std::string> HeaderValues(HINTERNET request, DWORD query) {
  std::vector<std::string> values;
  std::vector<wchar_t> value(256);
  for (DWORD index = 0;;) {
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const DWORD asked = index;
    if (!HttpQueryInfoW(request, query, value.data(), &size, &index)) {
      // |size| is the room the value needs, in bytes.
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size / sizeof(wchar_t) < value.size()) {
        return values;
      }
      value.resize(size / sizeof(wchar_t) + 1);
      continue;
    }
    values.push_back(WideToUtf8(std::wstring_view(value.data(), size / sizeof(wchar_t))));
    if (index == asked) return values;  // no next header
  }
}

// True when one of the response's WWW-Authenticate headers offers HTTP Basic
// authentication.
bool OffersBasic(HINTERNET request) {
  for (const std::string& value : HeaderValues(request, HTTP_QUERY_WWW_AUTHENTICATE)) {
    if (OffersBasicAuthentication(value)) return true;
  }
  return false;
}

// The URL the request handle ended at, after any redirects it followed.
std::string FinalUrl(HINTERNET request) {
  std::vector<wchar_t> url(512, L'\0');
  DWORD size = static_cast<DWORD>(url.size() * sizeof(wchar_t));
  if (!InternetQueryOptionW(request, INTERNET_OPTION_URL, url.data(), &size)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    url.assign(size + 1, L'\0');
    size = static_cast<DWORD>(url.size() * sizeof(wchar_t));
    if (!InternetQueryOptionW(request, INTERNET_OPTION_URL, url.data(), &size)) return {};
  }
  // Up to its end: systems count |size| in bytes or in characters.
  url.back() = L'\0';
  return WideToUtf8(std::wstring_view(url.data()));
}

// Frees a certificate chain WinINet handed out when it goes out of scope.
class ChainHandle {
 public:
  explicit ChainHandle(PCCERT_CHAIN_CONTEXT chain) : chain_(chain) {}
  ~ChainHandle() {
    if (chain_ != nullptr) CertFreeCertificateChain(chain_);
  }
  ChainHandle(const ChainHandle&) = delete;
  ChainHandle& operator=(const ChainHandle&) = delete;

  PCCERT_CHAIN_CONTEXT get() const { return chain_; }

 private:
  PCCERT_CHAIN_CONTEXT chain_;
};

// The fingerprint of the certificate the server of |request| presented: the
// SHA-256 of the leaf's DER bytes in lower-case hex; empty when there is
// none to read.
std::string PresentedCertificate(HINTERNET request) {
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  DWORD size = sizeof(chain);
  if (!InternetQueryOptionW(request, INTERNET_OPTION_SERVER_CERT_CHAIN_CONTEXT, &chain, &size)) {
    return {};
  }
  const ChainHandle owned(chain);
  if (chain == nullptr || chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) return {};
  const CERT_CONTEXT* leaf = chain->rgpChain[0]->rgpElement[0]->pCertContext;
  if (leaf == nullptr || leaf->pbCertEncoded == nullptr) return {};
  return HexText(Sha256(std::string_view(reinterpret_cast<const char*>(leaf->pbCertEncoded),
                                         leaf->cbCertEncoded)),
                 false);
}

// The errors a certificate that no chain vouches for ends a send with.
bool IsCertificateError(DWORD error) {
  switch (error) {
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
      return true;
    default:
      return false;
  }
}

// The request's extra headers as WinINet takes them, one "Name: value\r\n"
// each; false when one holds a line break, which would start a header of
// its own.
bool HeaderLines(const HttpRequest& request, std::wstring& lines) {
  for (const auto& [name, value] : request.headers) {
    if ((name + value).find_first_of("\r\n") != std::string::npos) return false;
    lines += Utf8ToWide(name + ": " + value + "\r\n");
  }
  return true;
}

// What WinINet's callbacks, on threads of its own, tell a fetch waiting for
// an operation. WinINet writes a pending read into |chunk| and |read| and
// may call back even after the fetch stopped waiting, so a fetch that gives
// up on an operation still in progress leaves this behind for good (a few
// kilobytes; the process ends soon after) instead of freeing it under
// WinINet's feet.
struct AsyncState {
  AsyncState() : done(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~AsyncState() {
    if (done != nullptr) CloseHandle(done);
  }
  AsyncState(const AsyncState&) = delete;
  AsyncState& operator=(const AsyncState&) = delete;

  // Set once the operation in progress has completed.
  HANDLE done;
  // The outcome of the operation: its result and, when that is 0, the error.
  DWORD_PTR result = 0;
  DWORD error = 0;
  // A read in progress lands here.
  DWORD read = 0;
  // Extra request headers and the body, for the send in progress.
  std::wstring headers;
  std::string body;
  unsigned char chunk[kTransferChunk];
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* information, DWORD) {
  // Only the request carries the state, and only a completion touches it;
  // every other status is news we ignore.
  if (context == 0 || status != INTERNET_STATUS_REQUEST_COMPLETE) return;
  const auto* completed = static_cast<const INTERNET_ASYNC_RESULT*>(information);
  AsyncState& state = *reinterpret_cast<AsyncState*>(context);
  state.result = completed->dwResult;
  state.error = completed->dwError;
  SetEvent(state.done);  // after the outcome, which the waiting fetch then reads
}

// The parts of a URL that WinINet takes one by one.
struct UrlParts {
  std::wstring host;
  INTERNET_PORT port = 0;
  // Path and query.
  std::wstring object;
  DWORD flags = 0;
};

bool SplitUrl(const std::wstring& url, UrlParts& parts) {
  URL_COMPONENTSW components = {};
  components.dwStructSize = sizeof(components);
  // Non-zero lengths without buffers: the parts are pointed out in |url|.
  components.dwHostNameLength = 1;
  components.dwUrlPathLength = 1;
  components.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &components)) {
    return false;
  }
  parts.host.assign(components.lpszHostName, components.dwHostNameLength);
  parts.port = components.nPort;
  parts.object.assign(components.lpszUrlPath, components.dwUrlPathLength);
  parts.object.append(components.lpszExtraInfo, components.dwExtraInfoLength);
  if (components.nScheme == INTERNET_SCHEME_HTTPS) parts.flags |= INTERNET_FLAG_SECURE;
  return true;
}

// Waits for the operation in progress until |deadline|; false when it has
// not completed by then.
bool WaitUntil(const AsyncState& state, Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  const DWORD milliseconds =
      static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INFINITE - 1));
  return WaitForSingleObject(state.done, milliseconds) == WAIT_OBJECT_0;
}

// How a send ended.
enum class Sent { kAnswered, kFailed, kOutOfTime };

// Sends |request| (again, after a certificate error) and waits for the
// response until |deadline|; on kFailed, |error| says why. With |payload|
// the headers and body in |state| go along, else none.
Sent SendRequest(HINTERNET request, AsyncState& state, bool payload, Deadline deadline,
                 DWORD& error) {
  ResetEvent(state.done);
  const std::wstring& headers = state.headers;
  const bool with_headers = payload && !headers.empty();
  const bool with_body = payload && !state.body.empty();
  if (HttpSendRequestW(request, with_headers ? headers.c_str() : nullptr,
                       with_headers ? static_cast<DWORD>(headers.size()) : 0,
                       with_body ? &state.body[0] : nullptr,
                       with_body ? static_cast<DWORD>(state.body.size()) : 0)) {
    return Sent::kAnswered;
  }
  error = GetLastError();
  if (error != ERROR_IO_PENDING) return Sent::kFailed;
  if (!WaitUntil(state, deadline)) return Sent::kOutOfTime;
  if (state.result == 0) {
    error = state.error;
    return Sent::kFailed;
  }
  return Sent::kAnswered;
}

// Accepts any certificate on |request| from now on.
bool IgnoreCertificateErrors(HINTERNET request) {
  DWORD security = 0;
  DWORD size = sizeof(security);
  InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, &size);
  security |= kIgnoredCertificateErrors;
  return InternetSetOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof(security));
}

class WinInetFetcher : public Fetcher {
 public:
  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline deadline) override {
    HttpRequest request;
    request.url = url;
    request.follow_redirects = true;
    return Timed(request, false, buffer, deadline);
  }

  FetchResult FetchPageWithLogin(const std::string& url, const BasicLogin& login,
                                 ByteBuffer& buffer, Deadline deadline) override {
    // Credentials as a header of our own, with the first request: WinINet's
    // user and password options wait for a challenge first, and its answer
    // to one is off. WinINet would send a header of our own again to
    // wherever a redirect points, so none is followed: the redirect is the
    // answer. The challenge's cookies go back by hand (WinINet keeps none).
    return SendKeepingChallengeCookies(buffer, [&](const std::string& cookies) {
      HttpRequest request;
      request.url = url;
      request.follow_redirects = false;
      request.headers.emplace_back("Authorization", BasicAuthorizationValue(login));
      if (!cookies.empty()) request.headers.emplace_back("Cookie", cookies);
      return Timed(request, false, buffer, deadline);
    });
  }

  FetchResult Exchange(const HttpRequest& request, ByteBuffer& buffer, Deadline deadline) override {
    return Timed(request, true, buffer, deadline);
  }

 private:
  FetchResult Timed(const HttpRequest& request, bool exchange, ByteBuffer& buffer,
                    Deadline deadline) {
    const auto started = std::chrono::steady_clock::now();
    FetchResult result = Fetch(request, exchange, buffer, deadline);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
  }

  // WinINet in its asynchronous mode: every operation that cannot complete
  // at once is waited for until the deadline, and called off by closing its
  // handles when the deadline comes first. Its own timeout options are set
  // too, but some implementations (wine) ignore them, and closing a handle
  // does not end a blocking call everywhere either.
  //
  // A page fetch takes WinINet's defaults for redirects and certificates;
  // an |exchange| follows redirects only when asked, reports the response's
  // Location header, and checks an HTTPS server's certificate against the pin instead of a
  // chain.
  FetchResult Fetch(const HttpRequest& outgoing, bool exchange, ByteBuffer& buffer,
                    Deadline deadline) {
    FetchResult result;
    auto state = std::make_unique<AsyncState>();
    // They live in the state, which outlives a send WinINet is still doing.
    if (!HeaderLines(outgoing, state->headers)) {
      result.error = "a request header holds a line break";
      return result;
    }
    state->body = outgoing.body;
    const std::wstring agent = Utf8ToWide(kUserAgent);
    InternetHandle internet(InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                          nullptr, INTERNET_FLAG_ASYNC));
    if (!internet || state->done == nullptr ||
        InternetSetStatusCallbackW(internet.get(), OnStatus) == INTERNET_INVALID_STATUS_CALLBACK) {
      result.error = ErrorText(GetLastError());
      return result;
    }
    SetTimeout(internet.get(), INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutMilliseconds);
    SetTimeout(internet.get(), INTERNET_OPTION_SEND_TIMEOUT, kStallTimeoutMilliseconds);
    SetTimeout(internet.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, kStallTimeoutMilliseconds);

    // Every handle is made here and at once (none of these calls touches the
    // network), so none can turn up after the fetch gave up; only sending
    // the request and reading the response wait. Declared in this order,
    // they close request first, internet handle last.
    UrlParts parts;
    if (!SplitUrl(Utf8ToWide(outgoing.url), parts)) {
      result.error = ErrorText(GetLastError());
      return result;
    }
    const InternetHandle connection(InternetConnectW(internet.get(), parts.host.c_str(), parts.port,
                                                     nullptr, nullptr, INTERNET_SERVICE_HTTP, 0,
                                                     0));
    if (!connection) {
      result.error = ErrorText(GetLastError());
      return result;
    }
    DWORD flags = kRequestFlags | kNoCookies | parts.flags;
    if (!outgoing.follow_redirects) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    const std::wstring method = Utf8ToWide(outgoing.method);
    const InternetHandle request(HttpOpenRequestW(connection.get(), method.c_str(),
                                                  parts.object.c_str(), nullptr, nullptr, nullptr,
                                                  flags, reinterpret_cast<DWORD_PTR>(state.get())));
    if (!request) {
      result.error = ErrorText(GetLastError());
      return result;
    }

    DWORD error = 0;
    Sent sent = SendRequest(request.get(), *state, true, deadline, error);
    // A modem's certificate fails the chain check, and WinINet stops there,
    // before a byte of the request goes out: the certificate is compared
    // with the pin then, and the request sent again accepting it only when
    // it matched. Where WinINet cannot show the certificate of a failed
    // handshake (wine), a HEAD / that carries nothing (no header, cookie or
    // body of the request) fetches it first; the request then goes out on
    // that connection when the server kept it open, else on a new one whose
    // certificate is checked once it answered. A certificate the system
    // trusts passes the first send, so that one is checked once the response
    // came. A mismatch found after the request went out still refuses the
    // response.
    std::string presented;
    if (exchange && sent == Sent::kFailed && IsCertificateError(error)) {
      presented = PresentedCertificate(request.get());
      // How the probe, if one was needed, went.
      Sent probed = Sent::kAnswered;
      if (presented.empty()) {
        const InternetHandle probe(HttpOpenRequestW(
            connection.get(), L"HEAD", L"/", nullptr, nullptr, nullptr,
            kRequestFlags | kNoCookies | INTERNET_FLAG_NO_AUTO_REDIRECT | parts.flags,
            reinterpret_cast<DWORD_PTR>(state.get())));
        if (!probe || !IgnoreCertificateErrors(probe.get())) {
          result.error = ErrorText(GetLastError());
          return result;
        }
        probed = SendRequest(probe.get(), *state, false, deadline, error);
        if (probed == Sent::kAnswered) presented = PresentedCertificate(probe.get());
      }
      sent = probed;
      if (probed == Sent::kAnswered) {
        result.certificate_sha256 = presented;
        if (presented.empty()) {
          result.error = "the server's certificate cannot be read";
          return result;
        }
        if (!outgoing.pinned_certificate.empty() && presented != outgoing.pinned_certificate) {
          result.certificate_refused = true;
          result.error = "the server's certificate is not the one pinned";
          return result;
        }
        if (!IgnoreCertificateErrors(request.get())) {
          result.error = ErrorText(GetLastError());
          return result;
        }
        sent = SendRequest(request.get(), *state, true, deadline, error);
      }
    }
    if (sent == Sent::kOutOfTime) {
      // Called off as the handles close; the state stays behind for the
      // callbacks still to come.
      static_cast<void>(state.release());
      result.error = "no response in the time allowed";
      return result;
    }
    if (sent == Sent::kFailed) {
      result.error = ErrorText(error);
      return result;
    }
    if (exchange && (parts.flags & INTERNET_FLAG_SECURE) != 0) {
      // The connection that answered may be another than the one checked.
      const std::string answered = PresentedCertificate(request.get());
      result.certificate_sha256 = answered;
      const std::string& expected =
          outgoing.pinned_certificate.empty() ? presented : outgoing.pinned_certificate;
      if (answered.empty() || (!expected.empty() && answered != expected)) {
        result.certificate_refused = !answered.empty();
        result.error = answered.empty() ? "the server's certificate cannot be read"
                                        : "the server's certificate is not the one pinned";
        return result;
      }
    }
    // An answer without a status line is no HTTP response (a port that
    // speaks TLS closing on a plain request, say), as libcurl sees it.
    const int status = StatusCode(request.get());
    if (status == 0) {
      result.error = "no HTTP response: the answer had no status line";
      return result;
    }
    result.responded = true;
    result.http_status = status;
    result.asks_for_basic_login = result.http_status == 401 && OffersBasic(request.get());
    if (exchange) {
      result.final_url = FinalUrl(request.get());
      const std::vector<std::string> location = HeaderValues(request.get(), HTTP_QUERY_LOCATION);
      if (!location.empty()) result.location = location.front();
    }
    result.set_cookies = HeaderValues(request.get(), HTTP_QUERY_SET_COOKIE);

    // The body goes to the caller once a response is certain, so a failed
    // fetch leaves |buffer| as it was. Room for the largest body up front:
    // memory the body never reaches is never touched, and growing would hold
    // an old and a new copy at once.
    const std::size_t start = buffer.size();
    buffer.reserve(start + kMaxBodyBytes);
    for (;;) {
      ResetEvent(state->done);
      state->read = 0;
      if (!InternetReadFile(request.get(), state->chunk, sizeof(state->chunk), &state->read)) {
        const DWORD read_error = GetLastError();
        if (read_error != ERROR_IO_PENDING) {
          // A read that fails ends the body like its end.
          result.error = ErrorText(read_error);
          break;
        }
        if (!WaitUntil(*state, deadline)) {
          // The read may still land in the state: it stays behind.
          static_cast<void>(state.release());
          result.error = "body cut off: out of time";
          break;
        }
        if (state->result == 0) {
          result.error = ErrorText(state->error);
          break;
        }
      }
      const DWORD read = state->read;
      if (read == 0) break;
      const std::size_t room = kMaxBodyBytes - (buffer.size() - start);
      if (read > room) {
        buffer.insert(buffer.end(), state->chunk, state->chunk + room);
        // Past the cap the body counts as cut off.
        result.error = "body cut off at " + std::to_string(kMaxBodyBytes) + " bytes";
        break;
      }
      buffer.insert(buffer.end(), state->chunk, state->chunk + read);
    }
    result.bytes = buffer.size() - start;
    // Every way out of the loop but the body's end sets an error.
    result.whole = result.error.empty();
    return result;
  }
};

}  // namespace

std::unique_ptr<Fetcher> NewHttpFetcher() { return std::make_unique<WinInetFetcher>(); }
