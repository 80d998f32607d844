// FetchPage through WinINet against canned responses served on loopback.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come before windows.h.
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modem/fetch.h"

namespace {

// Serves canned responses on 127.0.0.1 until it is destroyed, one connection
// each, the last one again to every connection after; records the first
// request's head. A server that holds on keeps each connection open after its
// response, silent, until the client hangs up or the server is destroyed.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string response, bool hold_on = false)
      : LoopbackServer(std::vector<std::string>{std::move(response)}, hold_on) {}

  LoopbackServer(std::vector<std::string> responses, bool hold_on)
      : LoopbackServer(std::move(responses), nullptr, hold_on) {}

  // Answers each request with what |respond| makes of its head.
  explicit LoopbackServer(std::function<std::string(const std::string&)> respond)
      : LoopbackServer({}, std::move(respond), false) {}

  LoopbackServer(std::vector<std::string> responses,
                 std::function<std::string(const std::string&)> respond, bool hold_on)
      : responses_(std::move(responses)), respond_(std::move(respond)), hold_on_(hold_on) {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (listener_ == INVALID_SOCKET ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~LoopbackServer() {
    // Closing the listener ends the accept loop; shutting a held connection
    // down ends the wait on it.
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      if (held_ != INVALID_SOCKET) shutdown(held_, SD_BOTH);
    }
    if (thread_.joinable()) thread_.join();
    if (started_) WSACleanup();
  }

  int port() const { return port_; }

  std::string FirstRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_request_;
  }

 private:
  void Serve() {
    for (;;) {
      SOCKET connection = accept(listener_, nullptr, nullptr);
      if (connection == INVALID_SOCKET) return;
      std::string request;
      char chunk[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = recv(connection, chunk, sizeof(chunk), 0);
        if (got <= 0) break;
        request.append(chunk, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (first_request_.empty()) first_request_ = request;
      }
      const std::string response =
          respond_ ? respond_(request) : responses_[std::min(served_++, responses_.size() - 1)];
      std::size_t sent = 0;
      while (sent < response.size()) {
        const int piece = static_cast<int>(std::min<std::size_t>(response.size() - sent, 65536));
        const int put = send(connection, response.data() + sent, piece, 0);
        if (put <= 0) break;  // The client stopped reading.
        sent += static_cast<std::size_t>(put);
      }
      if (hold_on_) Hold(connection);
      shutdown(connection, SD_BOTH);
      closesocket(connection);
    }
  }

  void Hold(SOCKET connection) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      held_ = connection;
    }
    char chunk[1024];
    while (recv(connection, chunk, sizeof(chunk), 0) > 0) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = INVALID_SOCKET;
  }

  const std::vector<std::string> responses_;
  const std::function<std::string(const std::string&)> respond_;
  std::size_t served_ = 0;  // by the serving thread alone
  const bool hold_on_;
  bool stopping_ = false;
  SOCKET held_ = INVALID_SOCKET;
  bool started_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string first_request_;
};

// Bytes that show a reordered or repeated chunk.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

std::string Response(const std::string& status, const std::string& body,
                     const std::string& length_header) {
  return "HTTP/1.1 " + status + "\r\n" + length_header +
         "Content-Type: text/html\r\nConnection: close\r\n\r\n" + body;
}

std::string WithLength(const std::string& status, const std::string& body) {
  return Response(status, body, "Content-Length: " + std::to_string(body.size()) + "\r\n");
}

const ByteBuffer kEarlierBytes = {'o', 'l', 'd'};

ByteBuffer Expected(const std::string& body) {
  ByteBuffer expected = kEarlierBytes;
  expected.insert(expected.end(), body.begin(), body.end());
  return expected;
}

std::string Url(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

FetchResult Fetch(const std::string& url, ByteBuffer& buffer) {
  return NewHttpFetcher()->FetchPage(url, buffer,
                                     std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

TEST(FetchWinTest, AppendsTheBodyOfAnyResponse) {
  const std::string long_body = Pattern(3 * kTransferChunk + 123);
  const struct {
    const char* name;
    std::string response;
    std::string body;
  } cases[] = {
      {"body across several chunks", WithLength("200 OK", long_body), long_body},
      {"empty body", WithLength("200 OK", ""), ""},
      {"error page", WithLength("404 Not Found", "<html>gone</html>"), "<html>gone</html>"},
      {"no length, ends at close", Response("200 OK", long_body, ""), long_body},
      {"cut off before its length",
       Response("200 OK", long_body.substr(0, 300), "Content-Length: 1000\r\n"),
       long_body.substr(0, 300)},
  };
  int path_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.response);
    ASSERT_NE(server.port(), 0);
    ByteBuffer buffer = kEarlierBytes;
    // A fresh path each time, so no cached copy can answer.
    const std::string path = "/page" + std::to_string(++path_number);
    const FetchResult result = Fetch(Url(server.port(), path), buffer);
    EXPECT_TRUE(result.responded);
    EXPECT_EQ(result.bytes, c.body.size());
    EXPECT_EQ(buffer, Expected(c.body));
  }
}

TEST(FetchWinTest, SendsAPlainGetWithTheAgent) {
  LoopbackServer server(WithLength("200 OK", "x"));
  ByteBuffer buffer;
  const FetchResult result = Fetch(Url(server.port(), "/cgi-bin/Status"), buffer);
  ASSERT_TRUE(result.responded);
  EXPECT_TRUE(result.whole);
  EXPECT_EQ(result.http_status, 200);
  const std::string request = server.FirstRequest();
  EXPECT_EQ(request.rfind("GET /cgi-bin/Status HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: Tessaril\r\n"), std::string::npos) << request;
}

// A loopback port nobody listens on: a server takes a free one, then gives
// it back.
int RefusedPort() {
  LoopbackServer server("");
  return server.port();
}

// WinINet handles open in this process. Wine numbers its handles from 1 up,
// lowest free first, and a handle tells its type only while it is open.
int OpenInternetHandles() {
  int open = 0;
  for (std::uintptr_t value = 1; value < 4096; ++value) {
    DWORD type = 0;
    DWORD size = sizeof(type);
    if (InternetQueryOptionW(reinterpret_cast<HINTERNET>(value), INTERNET_OPTION_HANDLE_TYPE, &type,
                             &size)) {
      ++open;
    }
  }
  return open;
}

TEST(FetchWinTest, FailsWithoutAResponseAndLeavesTheBuffer) {
  ByteBuffer buffer = kEarlierBytes;
  const FetchResult result = Fetch(Url(RefusedPort(), "/page"), buffer);
  EXPECT_FALSE(result.responded);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(buffer, kEarlierBytes);
}

TEST(FetchWinTest, CutsARunawayBodyAtTheCap) {
  const std::string body = Pattern(kMaxBodyBytes + 5000);
  LoopbackServer server(WithLength("200 OK", body));
  ByteBuffer buffer;
  const FetchResult result = Fetch(Url(server.port(), "/big"), buffer);
  EXPECT_TRUE(result.responded);
  EXPECT_NE(result.error.find("cut off"), std::string::npos) << result.error;
  EXPECT_FALSE(result.whole);
  ASSERT_EQ(buffer.size(), kMaxBodyBytes);
  EXPECT_TRUE(buffer == ByteBuffer(body.begin(), body.begin() + kMaxBodyBytes));
}

TEST(FetchWinTest, GivesUpAtTheDeadlineWhateverTheServerDoes) {
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    std::string response;
    bool responded;
  } cases[] = {
      {"silent after the request", "", false},
      {"silent after the headers", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", true},
  };
  int path_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.response, /*hold_on=*/true);
    ASSERT_NE(server.port(), 0);
    ByteBuffer buffer = kEarlierBytes;
    const std::string path = "/silent" + std::to_string(++path_number);
    const auto started = std::chrono::steady_clock::now();
    const FetchResult result =
        NewHttpFetcher()->FetchPage(Url(server.port(), path), buffer, started + milliseconds(500));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, milliseconds(490));
    EXPECT_LT(took, milliseconds(5000));  // slack for a slow emulator
    EXPECT_EQ(result.responded, c.responded);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(result.whole);
    EXPECT_EQ(buffer.size(), kEarlierBytes.size() + result.bytes);
  }
}

TEST(FetchWinTest, NeitherReadsNorWritesTheCache) {
  // Both may be kept for an hour: only a fetch that skips the cache sees the
  // second, as a status page must.
  const auto cacheable = [](const std::string& body) {
    return Response("200 OK", body,
                    "Content-Length: " + std::to_string(body.size()) +
                        "\r\nCache-Control: public, max-age=3600\r\n");
  };
  LoopbackServer server({cacheable("first reading"), cacheable("second reading")}, false);
  ASSERT_NE(server.port(), 0);
  const std::string url = Url(server.port(), "/cgi-bin/Status");
  for (const std::string body : {"first reading", "second reading"}) {
    ByteBuffer buffer;
    EXPECT_TRUE(Fetch(url, buffer).responded);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), body);
  }
  // Nor is the page left for whoever reads the cache next.
  const std::wstring wide_url(url.begin(), url.end());
  DWORD size = 0;
  EXPECT_FALSE(GetUrlCacheEntryInfoW(wide_url.c_str(), nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FetchWinTest, LeavesNoHandleOpenWhateverHappened) {
  using std::chrono::milliseconds;
  const int before = OpenInternetHandles();
  HINTERNET counted = InternetOpenW(L"count", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(counted, nullptr);
  ASSERT_EQ(OpenInternetHandles(), before + 1) << "open handles cannot be counted here";
  InternetCloseHandle(counted);

  LoopbackServer good(WithLength("200 OK", "page"));
  LoopbackServer silent("", /*hold_on=*/true);
  ASSERT_NE(good.port(), 0);
  ASSERT_NE(silent.port(), 0);
  const struct {
    const char* name;
    int port;
    milliseconds time_allowed;
  } cases[] = {
      {"page read", good.port(), milliseconds(10000)},
      {"connection refused", RefusedPort(), milliseconds(10000)},
      {"silent until the deadline", silent.port(), milliseconds(300)},
      // Given up before the request could be sent.
      {"deadline already past", silent.port(), milliseconds(-1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer buffer;
    NewHttpFetcher()->FetchPage(Url(c.port, "/page"), buffer,
                                std::chrono::steady_clock::now() + c.time_allowed);
    // A handle WinINet makes after the fetch gave up comes moments later.
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_EQ(OpenInternetHandles(), before);
  }
}

// The Authorization header a server checks, computed apart from the code
// under test: base64 of "admin:pa ss:word".
constexpr char kGoodAuthorization[] = "Authorization: Basic YWRtaW46cGEgc3M6d29yZA==\r\n";
const BasicLogin kGoodLogin = {"admin", "pa ss:word"};
const BasicLogin kWrongLogin = {"admin", "wrong"};
const std::string kChallenge =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"modem\"\r\n"
    "Content-Length: 6\r\nConnection: close\r\n\r\ndenied";

// A Basic-authentication server: the page for the right credentials, a
// challenge for none or wrong ones.
std::string AnswerLogin(const std::string& request) {
  if (request.find(kGoodAuthorization) != std::string::npos) return WithLength("200 OK", "page");
  return kChallenge;
}

TEST(FetchWinTest, BasicLoginSentOnlyWhenGiven) {
  const struct {
    const char* name;
    const BasicLogin* login;
    int status;
    bool asks_for_login;
    std::string body;
  } cases[] = {
      {"no credentials: challenged", nullptr, 401, true, "denied"},
      {"right credentials: accepted", &kGoodLogin, 200, false, "page"},
      {"wrong credentials: challenged again", &kWrongLogin, 401, true, "denied"},
  };
  int path_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(AnswerLogin);
    ASSERT_NE(server.port(), 0);
    const std::string url = Url(server.port(), "/login" + std::to_string(++path_number));
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ByteBuffer buffer;
    const FetchResult result =
        c.login != nullptr ? NewHttpFetcher()->FetchPageWithLogin(url, *c.login, buffer, deadline)
                           : NewHttpFetcher()->FetchPage(url, buffer, deadline);
    EXPECT_TRUE(result.responded) << result.error;
    EXPECT_EQ(result.http_status, c.status);
    EXPECT_EQ(result.asks_for_basic_login, c.asks_for_login);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.body);
    // Sent with the first request, and only when given.
    const std::string request = server.FirstRequest();
    EXPECT_EQ(request.find("Authorization:") != std::string::npos, c.login != nullptr) << request;
  }
}

TEST(FetchWinTest, OnlyA401WithABasicChallengeAsksForALogin) {
  const struct {
    const char* name;
    std::string response;
    bool asks_for_login;
  } cases[] = {
      {"Basic challenge", kChallenge, true},
      {"Basic among other challenges",
       Response("401 Unauthorized", "",
                "WWW-Authenticate: Digest realm=\"m\", nonce=\"1\"\r\n"
                "WWW-Authenticate: Basic realm=\"m\"\r\nContent-Length: 0\r\n"),
       true},
      {"Digest only",
       Response("401 Unauthorized", "",
                "WWW-Authenticate: Digest realm=\"Basic\"\r\nContent-Length: 0\r\n"),
       false},
      {"401 with no challenge", Response("401 Unauthorized", "", "Content-Length: 0\r\n"), false},
      {"a challenge on a page that is served",
       Response("200 OK", "", "WWW-Authenticate: Basic realm=x\r\nContent-Length: 0\r\n"), false},
  };
  int path_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.response);
    ASSERT_NE(server.port(), 0);
    ByteBuffer buffer;
    const FetchResult result =
        Fetch(Url(server.port(), "/challenge" + std::to_string(++path_number)), buffer);
    EXPECT_TRUE(result.responded) << result.error;
    EXPECT_EQ(result.asks_for_basic_login, c.asks_for_login);
  }
}

TEST(FetchWinTest, APasswordNeverReachesAnErrorText) {
  ByteBuffer buffer;
  const FetchResult result = NewHttpFetcher()->FetchPageWithLogin(
      Url(RefusedPort(), "/page"), kGoodLogin, buffer,
      std::chrono::steady_clock::now() + std::chrono::seconds(10));
  EXPECT_FALSE(result.responded);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(result.error.find("pa ss"), std::string::npos) << result.error;
}

FetchResult Exchange(const HttpRequest& request, ByteBuffer& buffer) {
  return NewHttpFetcher()->Exchange(request, buffer,
                                    std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

// Every request head the server saw, in order.
class RequestLog {
 public:
  std::function<std::string(const std::string&)> Answering(std::string response) {
    return [this, response](const std::string& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      return response;
    };
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

TEST(FetchWinTest, ExchangeFollowsARedirectOnlyWhenAsked) {
  RequestLog log;
  const auto redirect = log.Answering(
      "HTTP/1.1 302 Found\r\nLocation: /landing\r\nSet-Cookie: credential=abc; path=/\r\n"
      "Content-Length: 0\r\nConnection: close\r\n\r\n");
  const auto landing = log.Answering(WithLength("200 OK", "landed"));
  LoopbackServer server([&](const std::string& request) {
    return request.rfind("GET /landing ", 0) == 0 ? landing(request) : redirect(request);
  });
  ASSERT_NE(server.port(), 0);
  HttpRequest request;
  request.url = Url(server.port(), "/goform/login");
  ByteBuffer buffer;
  FetchResult result = Exchange(request, buffer);
  EXPECT_EQ(result.http_status, 302);
  EXPECT_EQ(result.location, "/landing");
  EXPECT_EQ(result.set_cookies, std::vector<std::string>{"credential=abc; path=/"});
  EXPECT_EQ(result.final_url, request.url);
  ASSERT_EQ(log.requests().size(), 1u);

  // Asked to, it follows, and reports where it ended.
  request.follow_redirects = true;
  request.url = Url(server.port(), "/start");
  result = Exchange(request, buffer);
  EXPECT_EQ(result.http_status, 200) << result.error;
  ASSERT_EQ(log.requests().size(), 3u);
  EXPECT_EQ(log.requests()[2].rfind("GET /landing HTTP/1.1\r\n", 0), 0u) << log.requests()[2];
  EXPECT_EQ(result.final_url, Url(server.port(), "/landing"));
}

// WinINet sends a header of the caller's own (the Basic credentials) again
// to wherever a redirect points: with a login, no redirect is followed.
TEST(FetchWinTest, ABasicLoginFollowsNoRedirect) {
  RequestLog log;
  const auto redirect = log.Answering(
      "HTTP/1.1 302 Found\r\nLocation: /landing\r\nContent-Length: 0\r\n"
      "Connection: close\r\n\r\n");
  const auto landing = log.Answering(WithLength("200 OK", "landed"));
  LoopbackServer server([&](const std::string& request) {
    return request.rfind("GET /landing ", 0) == 0 ? landing(request) : redirect(request);
  });
  ASSERT_NE(server.port(), 0);
  ByteBuffer buffer;
  const FetchResult result = NewHttpFetcher()->FetchPageWithLogin(
      Url(server.port(), "/page"), kGoodLogin, buffer,
      std::chrono::steady_clock::now() + std::chrono::seconds(10));
  EXPECT_TRUE(result.responded) << result.error;
  EXPECT_EQ(result.http_status, 302);
  ASSERT_EQ(log.requests().size(), 1u);
  EXPECT_NE(log.requests()[0].find("Authorization: Basic "), std::string::npos);
  // Without a login the same page is followed as ever.
  const FetchResult plain =
      NewHttpFetcher()->FetchPage(Url(server.port(), "/page"), buffer,
                                  std::chrono::steady_clock::now() + std::chrono::seconds(10));
  EXPECT_EQ(plain.http_status, 200) << plain.error;
  EXPECT_EQ(log.requests().size(), 3u);
}

TEST(FetchWinTest, ExchangeCarriesOnlyTheCookiesItIsGiven) {
  RequestLog log;
  LoopbackServer server(
      log.Answering("HTTP/1.1 200 OK\r\nSet-Cookie: sessionId=kept-by-wininet; path=/\r\n"
                    "Content-Length: 2\r\nConnection: close\r\n\r\nok"));
  ASSERT_NE(server.port(), 0);
  HttpRequest request;
  request.url = Url(server.port(), "/cmconnectionstatus.html");
  ByteBuffer buffer;
  Exchange(request, buffer);
  request.headers = {{"Cookie", "credential=mine"}};
  const FetchResult result = Exchange(request, buffer);
  EXPECT_EQ(result.set_cookies, std::vector<std::string>{"sessionId=kept-by-wininet; path=/"});
  const std::vector<std::string> requests = log.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].find("Cookie:"), std::string::npos) << requests[0];
  EXPECT_NE(requests[1].find("\r\nCookie: credential=mine\r\n"), std::string::npos) << requests[1];
  EXPECT_EQ(requests[1].find("kept-by-wininet"), std::string::npos) << requests[1];
}

TEST(FetchWinTest, ExchangeRefusesAHeaderWithALineBreakUnsent) {
  RequestLog log;
  LoopbackServer server(log.Answering(WithLength("200 OK", "x")));
  ASSERT_NE(server.port(), 0);
  HttpRequest request;
  request.url = Url(server.port(), "/login");
  request.headers = {{"Cookie", "uid=1\r\nX-Injected: yes"}};
  ByteBuffer buffer;
  const FetchResult result = Exchange(request, buffer);
  EXPECT_FALSE(result.responded);
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(log.requests().empty());
}

}  // namespace
