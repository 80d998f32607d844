// FetchPage through WinINet, the system's HTTP client, with its defaults for
// proxy, redirects and caching.
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <memory>
#include <string>

#include "modem/fetch.h"
#include "modem/wide_text_win.h"

namespace {

// A silent modem must not hold the grapher's run: the same limits as the POSIX
// build, 10 s to connect and 30 s without a byte. Set on the internet handle,
// they pass to the request it opens.
constexpr DWORD kConnectTimeoutMilliseconds = 10 * 1000;
constexpr DWORD kStallTimeoutMilliseconds = 30 * 1000;

// Closes a WinINet handle when it goes out of scope; declared in the order the
// handles are opened, so they close request first, then internet handle.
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

class WinInetFetcher : public Fetcher {
 public:
  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline deadline) override {
    const auto started = std::chrono::steady_clock::now();
    FetchResult result = Fetch(url, buffer, deadline);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
  }

 private:
  FetchResult Fetch(const std::string& url, ByteBuffer& buffer, Deadline /*deadline*/) {
    FetchResult result;
    const std::wstring agent = Utf8ToWide(kUserAgent);
    InternetHandle internet(
        InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!internet) {
      result.error = ErrorText(GetLastError());
      return result;
    }
    SetTimeout(internet.get(), INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutMilliseconds);
    SetTimeout(internet.get(), INTERNET_OPTION_SEND_TIMEOUT, kStallTimeoutMilliseconds);
    SetTimeout(internet.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, kStallTimeoutMilliseconds);

    const std::wstring wide_url = Utf8ToWide(url);
    InternetHandle request(InternetOpenUrlW(internet.get(), wide_url.c_str(), nullptr, 0, 0, 0));
    if (!request) {
      result.error = ErrorText(GetLastError());
      return result;
    }
    result.responded = true;
    result.http_status = StatusCode(request.get());

    // The body goes to the caller only once a response is certain, so a
    // failed fetch leaves |buffer| as it was.
    ByteBuffer body;
    unsigned char chunk[kTransferChunk];
    for (;;) {
      DWORD read = 0;
      // A read that fails gives 0 bytes and so ends the body like its end.
      if (!InternetReadFile(request.get(), chunk, sizeof(chunk), &read)) {
        result.error = ErrorText(GetLastError());
        read = 0;
      }
      if (read == 0) break;
      const std::size_t room = kMaxBodyBytes - body.size();
      if (read > room) {
        body.insert(body.end(), chunk, chunk + room);
        // Past the cap the body counts as cut off.
        result.error = "body cut off at " + std::to_string(kMaxBodyBytes) + " bytes";
        break;
      }
      body.insert(body.end(), chunk, chunk + read);
    }
    result.bytes = body.size();
    buffer.insert(buffer.end(), body.begin(), body.end());
    return result;
  }
};

}  // namespace

std::unique_ptr<Fetcher> NewHttpFetcher() { return std::make_unique<WinInetFetcher>(); }
