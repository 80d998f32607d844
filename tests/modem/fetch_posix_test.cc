// FetchPage through libcurl against canned responses served on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_posix.h"
#include "modem/fetch.h"

namespace {

using namespace std::string_literals;

// Serves one connection on 127.0.0.1: reads the request head, sends
// |response| (or what |respond| makes of the head), then |filler_bytes| bytes
// of a counting pattern, then closes.
class OneShotServer {
 public:
  using Responder = std::function<std::string(const std::string& request_head)>;

  OneShotServer(std::string response, std::size_t filler_bytes)
      : OneShotServer([response](const std::string&) { return response; }, filler_bytes) {}

  OneShotServer(Responder respond, std::size_t filler_bytes)
      : respond_(std::move(respond)),
        filler_bytes_(filler_bytes),
        listener_(socket(AF_INET, SOCK_STREAM, 0)) {
    port_ = ListenOnLoopback(listener_.get(), 1);
    if (port_ == 0) return;
    thread_ = std::thread([this] { Serve(); });
  }

  ~OneShotServer() { Join(); }

  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  // The request head received; read it after Join().
  const std::string& request() const { return request_; }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/page"; }

  static unsigned char FillerByte(std::size_t index) {
    return static_cast<unsigned char>(index % 251);
  }

 private:
  void Serve() {
    // Bounded: a client that never comes does not hold the test.
    pollfd waiting = {listener_.get(), POLLIN, 0};
    if (poll(&waiting, 1, 10000) != 1) return;
    ScopedFd connection(accept(listener_.get(), nullptr, nullptr));
    if (connection.get() < 0) return;
    std::string request;
    char chunk[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = recv(connection.get(), chunk, sizeof(chunk), 0);
      if (got <= 0) return;
      request.append(chunk, static_cast<std::size_t>(got));
    }
    request_ = request;
    const std::string response = respond_(request);
    if (!SendAll(connection.get(), response.data(), response.size())) return;
    unsigned char block[65536];
    for (std::size_t sent = 0; sent < filler_bytes_;) {
      const std::size_t piece = std::min(sizeof(block), filler_bytes_ - sent);
      for (std::size_t i = 0; i < piece; ++i) block[i] = FillerByte(sent + i);
      if (!SendAll(connection.get(), block, piece)) return;  // the client stopped reading
      sent += piece;
    }
  }

  static bool SendAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t put = send(fd, bytes, size, MSG_NOSIGNAL);
      if (put <= 0) return false;
      bytes += put;
      size -= static_cast<std::size_t>(put);
    }
    return true;
  }

  const Responder respond_;
  const std::size_t filler_bytes_;
  std::string request_;
  ScopedFd listener_;
  int port_ = 0;
  std::thread thread_;
};

// Accepts one connection on 127.0.0.1 and answers each request on it with
// the next of |responses|; then, or when |responses| runs out, stays silent
// until the client hangs up (at most 10 s).
class ConnectionServer {
 public:
  explicit ConnectionServer(std::vector<std::string> responses)
      : responses_(std::move(responses)), listener_(socket(AF_INET, SOCK_STREAM, 0)) {
    port_ = ListenOnLoopback(listener_.get(), 4);
    if (port_ == 0) return;
    thread_ = std::thread([this] { Serve(); });
  }

  ~ConnectionServer() {
    if (thread_.joinable()) thread_.join();
  }

  std::string Url(const std::string& path = "/cgi-bin/page") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Requests read, once the client is gone.
  int requests() const { return requests_; }
  // Their heads, in order, once the client is gone.
  const std::vector<std::string>& heads() const { return heads_; }

  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Serve() {
    pollfd waiting = {listener_.get(), POLLIN, 0};
    if (poll(&waiting, 1, 10000) != 1) return;
    ScopedFd connection(accept(listener_.get(), nullptr, nullptr));
    if (connection.get() < 0) return;
    std::string received;
    char chunk[1024];
    for (;;) {
      const std::size_t head_end = received.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        heads_.push_back(received.substr(0, head_end + 4));
        received.erase(0, head_end + 4);
        if (static_cast<std::size_t>(requests_) < responses_.size()) {
          const std::string& response = responses_[requests_];
          send(connection.get(), response.data(), response.size(), MSG_NOSIGNAL);
        }
        ++requests_;
        continue;
      }
      pollfd reading = {connection.get(), POLLIN, 0};
      if (poll(&reading, 1, 10000) != 1) return;
      const ssize_t got = recv(connection.get(), chunk, sizeof(chunk), 0);
      if (got <= 0) return;
      received.append(chunk, static_cast<std::size_t>(got));
    }
  }

  const std::vector<std::string> responses_;
  ScopedFd listener_;
  int port_ = 0;
  int requests_ = 0;
  std::vector<std::string> heads_;
  std::thread thread_;
};

class FetchPosixTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside a private network namespace";
    // Loopback only: no proxy from the caller's environment.
    setenv("no_proxy", "*", 1);
  }
};

const ByteBuffer kEarlier = {'o', 'l', 'd'};

ByteBuffer Bytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

FetchResult Fetch(const std::string& url, ByteBuffer& buffer) {
  return NewHttpFetcher()->FetchPage(url, buffer,
                                     std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

TEST_F(FetchPosixTest, ResponseOrNot) {
  struct Case {
    const char* name;
    std::string response;
    bool fetched;
    std::string body;  // appended after kEarlier when fetched
    int status;
    bool complete;  // the whole response came: the client has nothing to say
  };
  const Case cases[] = {
      {"whole body, 00 and line breaks kept",
       "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nab\0\r\ncd"s, true, "ab\0\r\ncd"s, 200, true},
      {"error status is a page like any other",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!", true, "not here!", 404,
       true},
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, "", 200, true},
      {"cut short keeps what came", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789",
       true, "0123456789", 200, false},
      {"closed inside the headers", "HTTP/1.1 200 OK\r\nContent-Le", false, "", 0, false},
      {"only an interim response", "HTTP/1.1 100 Continue\r\n\r\n", false, "", 0, false},
      {"not HTTP", "SSH-2.0-server\r\n\r\n", false, "", 0, false},
      {"closed without a byte", "", false, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneShotServer server(c.response, 0);
    ByteBuffer buffer = kEarlier;
    const FetchResult result = Fetch(server.Url(), buffer);
    EXPECT_EQ(result.responded, c.fetched);
    EXPECT_EQ(result.http_status, c.status);
    EXPECT_EQ(result.error.empty(), c.complete) << result.error;
    EXPECT_EQ(result.whole, c.fetched && c.complete);
    EXPECT_EQ(result.bytes, c.fetched ? c.body.size() : 0);
    ByteBuffer expected = kEarlier;
    if (c.fetched) {
      const ByteBuffer body = Bytes(c.body);
      expected.insert(expected.end(), body.begin(), body.end());
    }
    EXPECT_EQ(buffer, expected);
  }
}

TEST_F(FetchPosixTest, NothingListeningLeavesBufferUnchanged) {
  // A port held but not listening: connections to it are refused.
  ScopedFd held(socket(AF_INET, SOCK_STREAM, 0));
  const int port = ListenOnLoopback(held.get(), -1);
  ASSERT_NE(port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";

  ByteBuffer buffer = kEarlier;
  const FetchResult result = Fetch(url, buffer);
  EXPECT_FALSE(result.responded);
  EXPECT_NE(result.error.find("onnect"), std::string::npos) << result.error;
  EXPECT_EQ(buffer, kEarlier);
}

TEST_F(FetchPosixTest, EndlessBodyKeepsExactlyTheFirstMaxBodyBytes) {
  const std::size_t sent = kMaxBodyBytes + 3 * kTransferChunk + 17;
  OneShotServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", sent);
  ByteBuffer buffer;
  const FetchResult result = Fetch(server.Url(), buffer);
  ASSERT_TRUE(result.responded);
  EXPECT_NE(result.error.find("cut off"), std::string::npos) << result.error;
  EXPECT_FALSE(result.whole);
  ASSERT_EQ(buffer.size(), kMaxBodyBytes);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] != OneShotServer::FillerByte(i)) FAIL() << "byte " << i << " out of order";
  }
}

TEST_F(FetchPosixTest, GivesUpAtTheDeadlineWhateverTheServerDoes) {
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    std::vector<std::string> responses;
    bool responded;
  } cases[] = {
      {"silent after the request", {}, false},
      {"silent after the headers", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"}, true},
      {"silent within the body",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionServer server(c.responses);
    ByteBuffer buffer = kEarlier;
    const auto started = std::chrono::steady_clock::now();
    const FetchResult result =
        NewHttpFetcher()->FetchPage(server.Url(), buffer, started + milliseconds(300));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, milliseconds(290));
    EXPECT_LT(took, milliseconds(3000));  // slack for a busy machine
    EXPECT_EQ(result.responded, c.responded);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(result.whole);
    EXPECT_EQ(buffer.size(), kEarlier.size() + result.bytes);
  }
}

TEST_F(FetchPosixTest, ADeadlineAlreadyPastEndsTheFetchAtOnce) {
  ConnectionServer server({});
  ByteBuffer buffer = kEarlier;
  const auto started = std::chrono::steady_clock::now();
  const FetchResult result = NewHttpFetcher()->FetchPage(server.Url(), buffer, started);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_FALSE(result.responded);
  EXPECT_EQ(buffer, kEarlier);
}

TEST_F(FetchPosixTest, TheSecondPageTakesTheFirstPagesConnection) {
  // The server accepts one connection only: a second one would never be
  // answered and the second fetch would run into its deadline.
  ConnectionServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nup",
                           "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndown"});
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  ByteBuffer up;
  ByteBuffer down;
  EXPECT_TRUE(fetcher->FetchPage(server.Url("/up"), up, deadline).responded);
  const FetchResult second = fetcher->FetchPage(server.Url("/down"), down, deadline);
  EXPECT_TRUE(second.responded) << second.error;
  EXPECT_EQ(up, Bytes("up"));
  EXPECT_EQ(down, Bytes("down"));
  fetcher.reset();  // hangs up
}

// The Authorization header a server checks, computed apart from the code
// under test: base64 of "admin:pa ss:word".
constexpr char kGoodAuthorization[] = "Authorization: Basic YWRtaW46cGEgc3M6d29yZA==\r\n";
const BasicLogin kGoodLogin = {"admin", "pa ss:word"};
const BasicLogin kWrongLogin = {"admin", "wrong"};
const char kChallenge[] =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"modem\"\r\n"
    "Content-Length: 6\r\n\r\ndenied";

// A Basic-authentication server: the page for the right credentials, a
// challenge for none or wrong ones.
std::string AnswerLogin(const std::string& request) {
  if (request.find(kGoodAuthorization) != std::string::npos) {
    return "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage";
  }
  return kChallenge;
}

TEST_F(FetchPosixTest, BasicLoginSentOnlyWhenGiven) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneShotServer server(AnswerLogin, 0);
    ByteBuffer buffer;
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
    const FetchResult result =
        c.login != nullptr ? fetcher->FetchPageWithLogin(server.Url(), *c.login, buffer, deadline)
                           : fetcher->FetchPage(server.Url(), buffer, deadline);
    server.Join();
    EXPECT_TRUE(result.responded) << result.error;
    EXPECT_EQ(result.http_status, c.status);
    EXPECT_EQ(result.asks_for_basic_login, c.asks_for_login);
    EXPECT_EQ(buffer, Bytes(c.body));
    // Sent with the first request, and only when given.
    EXPECT_EQ(server.request().find("Authorization:") != std::string::npos, c.login != nullptr)
        << server.request();
  }
}

TEST_F(FetchPosixTest, OnlyA401WithABasicChallengeAsksForALogin) {
  const struct {
    const char* name;
    std::string response;
    bool asks_for_login;
  } cases[] = {
      {"Basic challenge", kChallenge, true},
      {"header name in another case",
       "HTTP/1.1 401 Unauthorized\r\nwww-authenticate: basic realm=x\r\nContent-Length: 0\r\n\r\n",
       true},
      {"Basic among other challenges",
       "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"m\", nonce=\"1\"\r\n"
       "WWW-Authenticate: Basic realm=\"m\"\r\nContent-Length: 0\r\n\r\n",
       true},
      {"Digest only",
       "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"Basic\"\r\n"
       "Content-Length: 0\r\n\r\n",
       false},
      {"401 with no challenge", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", false},
      {"a challenge on a page that is served",
       "HTTP/1.1 200 OK\r\nWWW-Authenticate: Basic realm=x\r\nContent-Length: 0\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneShotServer server(c.response, 0);
    ByteBuffer buffer;
    const FetchResult result = Fetch(server.Url(), buffer);
    EXPECT_TRUE(result.responded) << result.error;
    EXPECT_EQ(result.asks_for_basic_login, c.asks_for_login);
  }
}

TEST_F(FetchPosixTest, CredentialsGoWithTheirPageOnly) {
  // One connection serves both pages; the second page asked for none.
  ConnectionServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nup",
                           "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndown"});
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  ByteBuffer up;
  ByteBuffer down;
  EXPECT_TRUE(fetcher->FetchPageWithLogin(server.Url("/up"), kGoodLogin, up, deadline).responded);
  EXPECT_TRUE(fetcher->FetchPage(server.Url("/down"), down, deadline).responded);
  fetcher.reset();  // hangs up
  server.Join();
  ASSERT_EQ(server.heads().size(), 2u);
  EXPECT_NE(server.heads()[0].find(kGoodAuthorization), std::string::npos) << server.heads()[0];
  EXPECT_EQ(server.heads()[1].find("Authorization"), std::string::npos) << server.heads()[1];
}

// The C7000v2 refuses credentials that come without the XSRF_TOKEN cookie
// its 401 set: the cookie goes back with them, once, and with nothing else.
TEST_F(FetchPosixTest, TheCookieOfABasicChallengeGoesBackWithTheCredentials) {
  ConnectionServer server(
      {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=m\r\n"
       "Set-Cookie: XSRF_TOKEN=t0k3n; Path=/\r\nContent-Length: 6\r\n\r\ndenied",
       "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage",
       "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndown"});
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  ByteBuffer page = kEarlier;
  const FetchResult result = fetcher->FetchPageWithLogin(server.Url(), kGoodLogin, page, deadline);
  EXPECT_EQ(result.http_status, 200);
  EXPECT_EQ(page, Bytes("oldpage"));
  // The cookie engine is off: no cookie goes with a later page.
  ByteBuffer down;
  EXPECT_TRUE(fetcher->FetchPage(server.Url("/down"), down, deadline).responded);
  fetcher.reset();  // hangs up
  server.Join();
  ASSERT_EQ(server.heads().size(), 3u);
  EXPECT_EQ(server.heads()[0].find("Cookie:"), std::string::npos) << server.heads()[0];
  EXPECT_NE(server.heads()[1].find("Cookie: XSRF_TOKEN=t0k3n\r\n"), std::string::npos)
      << server.heads()[1];
  EXPECT_NE(server.heads()[1].find(kGoodAuthorization), std::string::npos) << server.heads()[1];
  EXPECT_EQ(server.heads()[2].find("Cookie:"), std::string::npos) << server.heads()[2];
}

// A page fetched with a login may be redirected; libcurl sends the
// credentials on to the same host and port only.
TEST_F(FetchPosixTest, CredentialsNeverFollowARedirectToAnotherPort) {
  ConnectionServer elsewhere({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
  ConnectionServer modem(
      {"HTTP/1.1 302 Found\r\nLocation: " + elsewhere.Url("/x") + "\r\nContent-Length: 0\r\n\r\n"});
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  ByteBuffer buffer;
  const FetchResult result =
      fetcher->FetchPageWithLogin(modem.Url("/page"), kGoodLogin, buffer,
                                  std::chrono::steady_clock::now() + std::chrono::seconds(5));
  EXPECT_TRUE(result.responded) << result.error;
  fetcher.reset();  // hangs up
  modem.Join();
  elsewhere.Join();
  ASSERT_EQ(modem.heads().size(), 1u);
  EXPECT_NE(modem.heads()[0].find(kGoodAuthorization), std::string::npos);
  for (const std::string& head : elsewhere.heads()) {
    EXPECT_EQ(head.find("Authorization"), std::string::npos) << head;
  }
}

TEST_F(FetchPosixTest, APasswordNeverReachesAnErrorText) {
  ScopedFd held(socket(AF_INET, SOCK_STREAM, 0));
  const int port = ListenOnLoopback(held.get(), -1);
  ASSERT_NE(port, 0);
  ByteBuffer buffer;
  const FetchResult result = NewHttpFetcher()->FetchPageWithLogin(
      "http://127.0.0.1:" + std::to_string(port) + "/x", kGoodLogin, buffer,
      std::chrono::steady_clock::now() + std::chrono::seconds(5));
  EXPECT_FALSE(result.responded);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(result.error.find("pa ss"), std::string::npos) << result.error;
}

}  // namespace
