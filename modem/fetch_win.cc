// FetchPage through WinINet, the system's HTTP client, with its defaults for
// proxy and redirects; never through its cache.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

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

// True when one of the response's WWW-Authenticate headers offers HTTP Basic
// authentication.
bool OffersBasic(HINTERNET request) {
  for (DWORD index = 0;;) {
    wchar_t value[1024];
    DWORD size = sizeof(value);
    const DWORD asked = index;
    if (!HttpQueryInfoW(request, HTTP_QUERY_WWW_AUTHENTICATE, value, &size, &index)) return false;
    if (OffersBasicAuthentication(WideToUtf8(std::wstring(value, size / sizeof(wchar_t))))) {
      return true;
    }
    if (index == asked) return false;  // no next header
  }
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
  // Extra request headers, for the send in progress.
  std::wstring headers;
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

class WinInetFetcher : public Fetcher {
 public:
  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline deadline) override {
    return Timed(url, nullptr, buffer, deadline);
  }

  FetchResult FetchPageWithLogin(const std::string& url, const BasicLogin& login,
                                 ByteBuffer& buffer, Deadline deadline) override {
    return Timed(url, &login, buffer, deadline);
  }

 private:
  FetchResult Timed(const std::string& url, const BasicLogin* login, ByteBuffer& buffer,
                    Deadline deadline) {
    const auto started = std::chrono::steady_clock::now();
    FetchResult result = Fetch(url, login, buffer, deadline);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
  }

  // WinINet in its asynchronous mode: every operation that cannot complete
  // at once is waited for until the deadline, and called off by closing its
  // handles when the deadline comes first. Its own timeout options are set
  // too, but some implementations (wine) ignore them, and closing a handle
  // does not end a blocking call everywhere either.
  FetchResult Fetch(const std::string& url, const BasicLogin* login, ByteBuffer& buffer,
                    Deadline deadline) {
    FetchResult result;
    auto state = std::make_unique<AsyncState>();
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
    if (!SplitUrl(Utf8ToWide(url), parts)) {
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
    const InternetHandle request(
        HttpOpenRequestW(connection.get(), L"GET", parts.object.c_str(), nullptr, nullptr, nullptr,
                         kRequestFlags | parts.flags, reinterpret_cast<DWORD_PTR>(state.get())));
    if (!request) {
      result.error = ErrorText(GetLastError());
      return result;
    }
    // Credentials as a header of our own, with the first request: WinINet's
    // user and password options wait for a challenge first, and its answer
    // to one is off.
    // They live in the state, which outlives a send WinINet is still doing.
    std::wstring& headers = state->headers;
    if (login != nullptr) {
      headers = L"Authorization: " + Utf8ToWide(BasicAuthorizationValue(*login)) + L"\r\n";
    }
    if (!HttpSendRequestW(request.get(), headers.empty() ? nullptr : headers.c_str(),
                          static_cast<DWORD>(headers.size()), nullptr, 0)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) {
        result.error = ErrorText(error);
        return result;
      }
      if (!WaitUntil(*state, deadline)) {
        // Called off as the handles close; the state stays behind for the
        // callbacks still to come.
        static_cast<void>(state.release());
        result.error = "no response in the time allowed";
        return result;
      }
      if (state->result == 0) {
        result.error = ErrorText(state->error);
        return result;
      }
    }
    result.responded = true;
    result.http_status = StatusCode(request.get());
    result.asks_for_basic_login = result.http_status == 401 && OffersBasic(request.get());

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
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
          // A read that fails ends the body like its end.
          result.error = ErrorText(error);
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
