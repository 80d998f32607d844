// FetchPage through WinINet, the system's HTTP client, with its defaults for
// proxy, redirects and caching.
#include <windows.h>
#include <wininet.h>

#include <memory>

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

class WinInetFetcher : public Fetcher {
 public:
  bool FetchPage(const std::string& url, ByteBuffer& buffer) override {
    const std::wstring agent = Utf8ToWide(kUserAgent);
    InternetHandle internet(
        InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!internet) return false;
    SetTimeout(internet.get(), INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutMilliseconds);
    SetTimeout(internet.get(), INTERNET_OPTION_SEND_TIMEOUT, kStallTimeoutMilliseconds);
    SetTimeout(internet.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, kStallTimeoutMilliseconds);

    const std::wstring wide_url = Utf8ToWide(url);
    InternetHandle request(InternetOpenUrlW(internet.get(), wide_url.c_str(), nullptr, 0, 0, 0));
    if (!request) return false;

    // The body goes to the caller only once a response is certain, so a
    // failed fetch leaves |buffer| as it was.
    ByteBuffer body;
    unsigned char chunk[kTransferChunk];
    for (;;) {
      DWORD read = 0;
      // A read that fails gives 0 bytes and so ends the body like its end.
      if (!InternetReadFile(request.get(), chunk, sizeof(chunk), &read)) read = 0;
      if (read == 0) break;
      const std::size_t room = kMaxBodyBytes - body.size();
      if (read >= room) {
        body.insert(body.end(), chunk, chunk + room);
        break;  // Past the cap the body counts as cut off.
      }
      body.insert(body.end(), chunk, chunk + read);
    }
    buffer.insert(buffer.end(), body.begin(), body.end());
    return true;
  }
};

}  // namespace

std::unique_ptr<Fetcher> NewHttpFetcher() { return std::make_unique<WinInetFetcher>(); }
