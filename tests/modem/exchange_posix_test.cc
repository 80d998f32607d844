// Exchange through libcurl against servers on loopback: requests go out as
// given, the answers a login reads come back, and HTTPS is spoken as modems
// speak it, with the certificate pin checked before any request byte.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback_posix.h"
#include "modem/fetch.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// These deleters let unique_ptr release OpenSSL objects with the library's own free calls, so
// every early return in MakeCertificate and in the server still frees them.
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ContextDeleter {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using TlsContext = std::unique_ptr<SSL_CTX, ContextDeleter>;

// Writes two lower-case hex digits per byte, high nibble first. Byte 0xA5 gives "a5", so a 32-byte
// SHA-256 becomes the 64 characters the pin tests assert.
std::string LowerHex(const unsigned char* bytes, unsigned int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xf];
  }
  return hex;
}

// A self-signed certificate like a modem's, made for the test, and the
// SHA-256 of its DER bytes worked out here from the bytes themselves.
struct TestCertificate {
  // Owns the RSA key. The certificate is signed with it, and ServerTls hands it to the server as
  // its private key.
  std::unique_ptr<EVP_PKEY, KeyDeleter> key;
  std::unique_ptr<X509, CertificateDeleter> certificate;
  // Lower-case hex of the SHA-256 of the DER bytes. It stays empty when key generation, signing or
  // encoding fails, and the pin test's check for a size of 64 catches that.
  std::string sha256;
};

// Builds a self-signed RSA-2048 certificate with subject and issuer CN=modem, valid from now for
// two days, and records its fingerprint. On failure it returns the partly built object rather than
// null, so callers can detect a failure only through an empty sha256.
std::unique_ptr<TestCertificate> MakeCertificate(long serial) {
  auto made = std::make_unique<TestCertificate>();
  made->key.reset(EVP_RSA_gen(2048));
  made->certificate.reset(X509_new());
  X509* certificate = made->certificate.get();
  if (!made->key || certificate == nullptr) return made;
  // The version field is zero-based, so the value 2 means X.509 v3.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  // 2 * 24 * 3600 = 172800 seconds, which is two days from now.
  X509_gmtime_adj(X509_getm_notAfter(certificate), 2L * 24 * 3600);
  X509_set_pubkey(certificate, made->key.get());
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("modem"), -1, -1, 0);
  // Making the issuer the same name as the subject is what makes the certificate self-signed.
  X509_set_issuer_name(certificate, name);
  if (X509_sign(certificate, made->key.get(), EVP_sha256()) == 0) return made;
  unsigned char* der = nullptr;
  // With der null, i2d_X509 allocates the DER buffer itself. That buffer is freed with
  // OPENSSL_free below on every path that reaches this line.
  const int size = i2d_X509(certificate, &der);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  // The digest is taken over the exact DER bytes the server sends in its handshake, so it can be
  // compared directly with the certificate_sha256 the fetcher reports.
  if (size > 0 && EVP_Digest(der, static_cast<std::size_t>(size), digest, &digest_size,
                             EVP_sha256(), nullptr) == 1) {
    made->sha256 = LowerHex(digest, digest_size);
  }
  OPENSSL_free(der);
  return made;
}

// Made once: an RSA key takes a while.
const TestCertificate& ModemCertificate() {
  // The function-local static is built once, on first call, and lives until exit. Serials 1 and 2
  // make two distinct certificates, each with its own key, so their fingerprints differ.
  static const std::unique_ptr<TestCertificate> made = MakeCertificate(1);
  return *made;
}
const TestCertificate& OtherCertificate() {
  static const std::unique_ptr<TestCertificate> made = MakeCertificate(2);
  return *made;
}

// A server's TLS: |version| alone when given (TLS1_2_VERSION), else
// anything OpenSSL speaks; |ciphers| and |signatures| when given.
TlsContext ServerTls(const TestCertificate& certificate, int version = 0,
                     const char* ciphers = nullptr, const char* signatures = nullptr) {
  // Security level 0 lets the server offer old ciphers and SHA-1 signatures. A version of 0 for
  // both minimum and maximum means no bound in OpenSSL, so every protocol the library supports is
  // accepted.
  TlsContext context(SSL_CTX_new(TLS_server_method()));
  if (!context) return context;
  SSL_CTX_use_certificate(context.get(), certificate.certificate.get());
  SSL_CTX_use_PrivateKey(context.get(), certificate.key.get());
  SSL_CTX_set_security_level(context.get(), 0);
  SSL_CTX_set_min_proto_version(context.get(), version);
  SSL_CTX_set_max_proto_version(context.get(), version);
  // The cipher list replaces the defaults only for TLS 1.2 and older; TLS 1.3 suites are set
  // separately and are left at their defaults here.
  if (ciphers != nullptr) SSL_CTX_set_cipher_list(context.get(), ciphers);
  if (signatures != nullptr) SSL_CTX_set1_sigalgs_list(context.get(), signatures);
  return context;
}

// Where header |name| (lower case, with its colon) starts in |head|, in any
// case; npos when absent.
std::size_t FindHeader(const std::string& head, const std::string& name) {
  // Lower-cases a copy of the head and searches for CRLF followed by the name. The request line
  // therefore never matches, and a name matches only at the start of a header line. For example,
  // "\r\nContent-Length: 2" is found by "content-length:".
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("\r\n" + name);
}

// Serves |connections| connections on 127.0.0.1 one after another, over TLS
// when given a context. Each request on them (its head, then as many body
// bytes as its Content-Length says) gets the next of |responses|; once they
// run out the server stays silent. A response with "Connection: close" ends
// its connection. A client silent for 10 s is given up.
class ModemServer {
 public:
  // Listens on a port chosen by ListenOnLoopback, with a backlog of 4. When that yields 0, no
  // thread starts, so Join returns at once and requests stays empty.
  explicit ModemServer(std::vector<std::string> responses, SSL_CTX* tls = nullptr,
                       int connections = 1)
      : responses_(std::move(responses)),
        tls_(tls),
        connections_(connections),
        listener_(socket(AF_INET, SOCK_STREAM, 0)) {
    port_ = ListenOnLoopback(listener_.get(), 4);
    if (port_ == 0) return;
    thread_ = std::thread([this] { Serve(); });
  }
  // Joining in the destructor keeps the serving thread from outliving the members it writes.
  ~ModemServer() { Join(); }

  std::string Url(const std::string& path) const {
    return (tls_ != nullptr ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) +
           path;
  }
  int port() const { return port_; }
  // Must run before requests() or handshakes() are read, because the serving thread writes both
  // without any lock.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  // Once joined: every request received, whole, in order; the TLS handshakes
  // that completed.
  const std::vector<std::string>& requests() const { return requests_; }
  // Counts only the SSL_accept calls that succeeded, not connections accepted.
  int handshakes() const { return handshakes_; }

 private:
  // Waits up to 10 s for each connection, and a timeout or failed accept ends serving early. A
  // failed handshake moves on to the next connection slot without reading anything. That is why a
  // refused pin leaves zero handshakes and no requests.
  void Serve() {
    for (int served = 0; served < connections_; ++served) {
      pollfd waiting = {listener_.get(), POLLIN, 0};
      if (poll(&waiting, 1, 10000) != 1) return;
      ScopedFd connection(accept(listener_.get(), nullptr, nullptr));
      if (connection.get() < 0) return;
      // SO_RCVTIMEO limits each read to 10 s. A client that holds the connection idle therefore
      // ends ServeRequests with a failed read instead of blocking Join forever.
      const timeval patience = {10, 0};
      setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
      std::unique_ptr<SSL, SslDeleter> ssl;
      if (tls_ != nullptr) {
        ssl.reset(SSL_new(tls_));
        SSL_set_fd(ssl.get(), connection.get());
        if (SSL_accept(ssl.get()) != 1) continue;
        ++handshakes_;
      }
      ServeRequests(connection.get(), ssl.get());
      // Sends close_notify once the request loop on this connection has ended.
      if (ssl) SSL_shutdown(ssl.get());
    }
  }

  // Collects bytes until a full head (ending in a blank line) and the body its Content-Length
  // announces are both present. It then records that request and answers it. Several requests on
  // one kept-alive connection are cut from the same buffer, in order.
  void ServeRequests(int fd, SSL* ssl) {
    std::string received;
    for (;;) {
      const std::size_t head_end = received.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const std::string head = received.substr(0, head_end + 4);
        std::size_t length = 0;
        const std::size_t header = FindHeader(head, "content-length:");
        // 17 is the length of CRLF plus "content-length:", and stoul skips the space before the
        // value. For example, "\r\nContent-Length: 8" gives a length of 8.
        if (header != std::string::npos) length = std::stoul(head.substr(header + 17));
        // While the body is still short, control falls through to read more bytes.
        if (received.size() >= head.size() + length) {
          requests_.push_back(received.substr(0, head.size() + length));
          received.erase(0, head.size() + length);
          // Requests beyond the last response are still recorded but left unanswered. The loop
          // then waits on the socket until the client hangs up or the receive timeout fires.
          if (requests_.size() > responses_.size()) continue;  // silent
          const std::string& response = responses_[requests_.size() - 1];
          if (!Write(fd, ssl, response)) return;
          // Closing after such a response is what marks the end of a body sent without a
          // Content-Length.
          if (response.find("Connection: close") != std::string::npos) return;
          continue;
        }
      }
      char chunk[65536];
      const int got = ssl != nullptr ? SSL_read(ssl, chunk, sizeof(chunk))
                                     : static_cast<int>(recv(fd, chunk, sizeof(chunk), 0));
      // Zero or less means the peer closed, the read failed, or the 10 s timeout passed; any of
      // these ends the connection.
      if (got <= 0) return;
      received.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Over plain sockets it loops over partial sends, and MSG_NOSIGNAL keeps a vanished peer from
  // raising SIGPIPE. Over TLS it makes a single SSL_write call for the whole buffer, and an empty
  // response counts as written without any call.
  static bool Write(int fd, SSL* ssl, const std::string& bytes) {
    if (ssl != nullptr) {
      return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
    }
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t put = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) return false;
      sent += static_cast<std::size_t>(put);
    }
    return true;
  }

  const std::vector<std::string> responses_;
  // Not owned: each test keeps the context alive for at least as long as its server.
  SSL_CTX* const tls_;
  const int connections_;
  ScopedFd listener_;
  int port_ = 0;
  // Written only by the serving thread and read through the accessors after Join.
  std::vector<std::string> requests_;
  int handshakes_ = 0;
  // Started in the constructor body, after every other member is initialized, because Serve reads
  // them all.
  std::thread thread_;
};

class ExchangePosixTest : public testing::Test {
 protected:
  // Skips every test in the suite unless InPrivateNetwork holds. Setting no_proxy to "*" keeps
  // libcurl from sending loopback traffic through a proxy taken from the environment.
  void SetUp() override {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside a private network namespace";
    // Loopback only: no proxy from the caller's environment.
    setenv("no_proxy", "*", 1);
    // A test server's TLS writes to a client that gave up on it.
    signal(SIGPIPE, SIG_IGN);
  }
};

ByteBuffer Bytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

// Uses the steady clock, so changes to the wall clock cannot move a deadline.
Deadline In(milliseconds time) { return std::chrono::steady_clock::now() + time; }

// Leaves the method at whatever HttpRequest defaults to. An empty pin means no certificate is
// pinned, which is the first-use case.
HttpRequest Get(const std::string& url, std::string pin = {}) {
  HttpRequest request;
  request.url = url;
  request.pinned_certificate = std::move(pin);
  return request;
}

// The body comes with its length, so the connection can stay open for further requests.
const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Each case gets a fresh server and fetcher. It checks the request line, each given header, and
// the body byte for byte. An empty header value must be sent as "Name:" with no space, and no
// Expect, Cookie or Content-Type header may appear unless the caller gave it.
TEST_F(ExchangePosixTest, RequestGoesOutAsGiven) {
  const std::string hnap_body = R"({"Login":{"Action":"request","Username":"admin"}})";
  // Past the size at which libcurl would otherwise wait for "100 Continue".
  const std::string large_body(1100 * 1024, 'x');
  const struct {
    const char* name;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
  } cases[] = {
      {"HNAP call",
       "POST",
       {{"Content-Type", "application/json"},
        {"SOAPAction", "\"http://purenetworks.com/HNAP1/Login\""},
        {"HNAP_AUTH", "4CDE0D3D74C4EEA058F560BB7BF1B091 1700000000123"},
        {"Cookie", "uid=Zx9%2FAb3K; PrdslnxEym=360790O32O7HGN6D37SHN36IE0767N15"}},
       hnap_body},
      {"large body, no type given", "POST", {{"X-Requested-With", "XMLHttpRequest"}}, large_body},
      {"empty POST", "POST", {}, ""},
      {"GET with a cookie and a header with no value",
       "GET",
       {{"Cookie", "credential=abc"}, {"X-Empty", ""}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemServer server({kOk});
    HttpRequest request;
    request.method = c.method;
    request.headers = c.headers;
    request.body = c.body;
    request.url = server.Url("/HNAP1/?x=1");
    ByteBuffer body;
    // The temporary fetcher is destroyed at the end of this statement. That closes the connection,
    // so the server's read fails and Join returns.
    const FetchResult result = NewHttpFetcher()->Exchange(request, body, In(seconds(10)));
    server.Join();
    EXPECT_TRUE(result.whole) << result.error;
    EXPECT_EQ(body, Bytes("ok"));
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string& sent = server.requests()[0];
    const std::size_t head_size = sent.find("\r\n\r\n") + 4;
    const std::string head = sent.substr(0, head_size);
    // rfind at position 0 tests whether the head begins with this request line.
    EXPECT_EQ(head.rfind(request.method + " /HNAP1/?x=1 HTTP/1.1\r\n", 0), 0u) << head;
    for (const auto& [name, value] : request.headers) {
      const std::string line = value.empty() ? name + ":\r\n" : name + ": " + value + "\r\n";
      EXPECT_NE(head.find("\r\n" + line), std::string::npos) << line << head;
    }
    EXPECT_EQ(sent.substr(head_size), request.body);
    // Nothing the caller did not give: no waiting for a go-ahead, no cookie
    // of the client's own, no content type chosen for the caller.
    EXPECT_EQ(FindHeader(head, "expect:"), std::string::npos) << head;
    const auto given = [&request](const std::string& name) {
      for (const auto& header : request.headers) {
        if (header.first == name) return true;
      }
      return false;
    };
    EXPECT_EQ(FindHeader(head, "cookie:") != std::string::npos, given("Cookie")) << head;
    EXPECT_EQ(FindHeader(head, "content-type:") != std::string::npos, given("Content-Type"))
        << head;
  }
}

// With follow_redirects left unset, the 302 itself is the result. Status and Location are
// returned, and each Set-Cookie line is kept whole and in order. The second response is never
// requested.
TEST_F(ExchangePosixTest, ARedirectIsReportedNotFollowed) {
  ModemServer server(
      {"HTTP/1.1 302 Found\r\nLocation: /login.asp\r\n"
       "Set-Cookie: credential=abc; path=/cgi-bin/\r\n"
       "Set-Cookie: Secure; HttpOnly\r\nContent-Length: 0\r\n\r\n",
       kOk});
  HttpRequest request;
  request.method = "POST";
  request.url = server.Url("/goform/login");
  request.body = "loginUsername=admin&loginPassword=cGFzcw%3D%3D";
  // Plain HTTP shows no certificate: a pin has nothing to hold it against.
  request.pinned_certificate = std::string(64, 'a');
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  ByteBuffer body;
  const FetchResult result = fetcher->Exchange(request, body, In(seconds(10)));
  fetcher.reset();  // hangs up
  server.Join();
  EXPECT_TRUE(result.responded) << result.error;
  EXPECT_TRUE(result.whole);
  EXPECT_EQ(result.http_status, 302);
  EXPECT_EQ(result.location, "/login.asp");
  EXPECT_EQ(result.set_cookies,
            (std::vector<std::string>{"credential=abc; path=/cgi-bin/", "Secure; HttpOnly"}));
  EXPECT_EQ(result.final_url, request.url);
  // Stays empty over plain HTTP even though a pin was given.
  EXPECT_TRUE(result.certificate_sha256.empty());
  EXPECT_EQ(server.requests().size(), 1u);
}

// Only the final response counts here. Its cookies replace the first response's, Location is
// empty, and final_url moves to the redirect target.
TEST_F(ExchangePosixTest, AFollowedRedirectReportsTheFinalResponseOnly) {
  ModemServer server(
      {"HTTP/1.1 302 Found\r\nLocation: /data\r\nSet-Cookie: first=1\r\n"
       "Content-Length: 0\r\n\r\n",
       "HTTP/1.1 200 OK\r\nSet-Cookie: second=2\r\nContent-Length: 4\r\n\r\ndata"});
  HttpRequest request;
  request.method = "POST";
  request.url = server.Url("/login");
  request.body = "user=admin";
  request.follow_redirects = true;
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  ByteBuffer body;
  const FetchResult result = fetcher->Exchange(request, body, In(seconds(10)));
  fetcher.reset();
  server.Join();
  EXPECT_TRUE(result.whole) << result.error;
  EXPECT_EQ(result.http_status, 200);
  EXPECT_EQ(body, Bytes("data"));
  EXPECT_EQ(result.final_url, server.Url("/data"));
  EXPECT_EQ(result.location, "");
  EXPECT_EQ(result.set_cookies, std::vector<std::string>{"second=2"});
  ASSERT_EQ(server.requests().size(), 2u);
  // The POST is not repeated at the new place.
  EXPECT_EQ(server.requests()[1].rfind("GET /data HTTP/1.1\r\n", 0), 0u) << server.requests()[1];
  EXPECT_EQ(server.requests()[1].find("user=admin"), std::string::npos);
}

// A single fetcher is reused throughout. The POST's cookie, content type and body must not carry
// over into the later GETs on the kept-alive connection, including the GET that FetchPage makes
// after following the redirect.
TEST_F(ExchangePosixTest, NothingOfOneRequestGoesWithTheNext) {
  // One connection serves all four requests.
  ModemServer server({kOk, kOk,
                      "HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 0\r\n\r\n",
                      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal"});
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  HttpRequest login;
  login.method = "POST";
  login.url = server.Url("/login");
  login.headers = {{"Cookie", "credential=abc"}, {"Content-Type", "text/plain"}};
  login.body = "12345678";
  ByteBuffer first;
  ByteBuffer second;
  ByteBuffer page;
  EXPECT_TRUE(fetcher->Exchange(login, first, In(seconds(5))).whole);
  EXPECT_TRUE(fetcher->Exchange(Get(server.Url("/data")), second, In(seconds(5))).whole);
  // A page fetch still follows redirects.
  const FetchResult fetched = fetcher->FetchPage(server.Url("/page"), page, In(seconds(5)));
  fetcher.reset();
  server.Join();
  EXPECT_TRUE(fetched.whole) << fetched.error;
  EXPECT_EQ(page, Bytes("final"));
  ASSERT_EQ(server.requests().size(), 4u);
  // Request 0 is the login itself, which carries its own headers, so the checks start at request
  // 1.
  for (std::size_t i = 1; i < 4; ++i) {
    const std::string& head = server.requests()[i];
    SCOPED_TRACE(head);
    EXPECT_EQ(head.rfind("GET ", 0), 0u);
    EXPECT_EQ(FindHeader(head, "cookie:"), std::string::npos);
    EXPECT_EQ(FindHeader(head, "content-type:"), std::string::npos);
    EXPECT_EQ(FindHeader(head, "content-length:"), std::string::npos);
  }
}

// Each response has no Content-Length, so the fetcher must take the server's close as the end of
// the body and still count the result as whole.
TEST_F(ExchangePosixTest, ResponsesAsModemsSendThem) {
  const struct {
    const char* name;
    std::string response;
  } cases[] = {
      {"no length: the body ends when the connection closes",
       "HTTP/1.1 200 OK\r\nConnection: close\r\nSet-Cookie: uid=1\r\n\r\nbody"},
      {"HTTP/1.0, no length",
       "HTTP/1.0 200 OK\r\nSet-Cookie: uid=1\r\nConnection: close\r\n\r\nbody"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemServer server({c.response});
    ByteBuffer body;
    const FetchResult result =
        NewHttpFetcher()->Exchange(Get(server.Url("/")), body, In(seconds(10)));
    EXPECT_TRUE(result.responded) << result.error;
    EXPECT_TRUE(result.whole) << result.error;
    EXPECT_EQ(result.http_status, 200);
    EXPECT_EQ(body, Bytes("body"));
    EXPECT_EQ(result.set_cookies, std::vector<std::string>{"uid=1"});
  }
}

// The listener is never accepted from. Any connection attempt would make it readable, so a
// zero-timeout poll returning 0 proves that nothing was sent. The error text must also not echo
// the offending header value.
TEST_F(ExchangePosixTest, ARequestThatCannotGoOutAsGivenIsNotSent) {
  ScopedFd listener(socket(AF_INET, SOCK_STREAM, 0));
  const int port = ListenOnLoopback(listener.get(), 4);
  ASSERT_NE(port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const struct {
    const char* name;
    std::string method;
    std::pair<std::string, std::string> header;
  } cases[] = {
      {"a method a login never uses", "PUT", {"X-Requested-With", "XMLHttpRequest"}},
      {"a line break in a value", "GET", {"Cookie", "a=1\r\nAuthorization: Basic eA=="}},
      {"a colon in a name", "GET", {"Cookie: a", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = Get(url);
    request.method = c.method;
    request.headers = {c.header};
    ByteBuffer body;
    const FetchResult result = NewHttpFetcher()->Exchange(request, body, In(seconds(5)));
    EXPECT_FALSE(result.responded);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.error.find("a=1"), std::string::npos) << result.error;
    pollfd waiting = {listener.get(), POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "a connection was made";
  }
}

// One TLS context serves all three cases. The body starts as "old", so a success shows the
// exchange appending ("oldok") and a refusal shows it untouched. The certificate seen is reported
// in every case and is named in the refusal's error.
TEST_F(ExchangePosixTest, ThePinDecidesBeforeAnyRequestByte) {
  const TestCertificate& modem = ModemCertificate();
  ASSERT_EQ(modem.sha256.size(), 64u);
  ASSERT_EQ(OtherCertificate().sha256.size(), 64u);
  const struct {
    const char* name;
    std::string pin;
    bool refused;
  } cases[] = {
      {"first use: any certificate, its fingerprint reported", "", false},
      {"the pinned certificate", modem.sha256, false},
      {"another certificate than the pinned one", OtherCertificate().sha256, true},
  };
  const TlsContext tls = ServerTls(modem);
  ASSERT_TRUE(tls);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemServer server({kOk}, tls.get());
    HttpRequest request = Get(server.Url("/HNAP1/"), c.pin);
    request.method = "POST";
    request.headers = {{"Cookie", "PrdslnxEym=360790O32O7HGN6D37SHN36IE0767N15"}};
    request.body = "{}";
    ByteBuffer body = Bytes("old");
    std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
    const FetchResult result = fetcher->Exchange(request, body, In(seconds(10)));
    fetcher.reset();
    server.Join();
    EXPECT_EQ(result.certificate_sha256, modem.sha256);
    EXPECT_EQ(result.certificate_refused, c.refused);
    EXPECT_EQ(result.responded, !c.refused) << result.error;
    if (c.refused) {
      EXPECT_NE(result.error.find(modem.sha256), std::string::npos) << result.error;
      EXPECT_EQ(body, Bytes("old"));
      // The handshake was given up: the server never read a request.
      EXPECT_EQ(server.handshakes(), 0);
      EXPECT_TRUE(server.requests().empty());
    } else {
      EXPECT_TRUE(result.whole) << result.error;
      EXPECT_EQ(body, Bytes("oldok"));
      EXPECT_EQ(server.requests().size(), 1u);
    }
  }
}

// The three exchanges share one kept-alive TLS connection, so there is only one handshake. The pin
// is still held against that connection's certificate, which refuses the third request before it
// is sent; that is why only two requests arrive.
TEST_F(ExchangePosixTest, AConnectionKeptOpenIsStillReportedAndPinned) {
  const TestCertificate& modem = ModemCertificate();
  const TlsContext tls = ServerTls(modem);
  ASSERT_TRUE(tls);
  // One connection only: a second one would never get its handshake.
  ModemServer server({kOk, kOk, kOk}, tls.get());
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  ByteBuffer first;
  ByteBuffer second;
  ByteBuffer third;
  const FetchResult unpinned = fetcher->Exchange(Get(server.Url("/a")), first, In(seconds(5)));
  const FetchResult pinned =
      fetcher->Exchange(Get(server.Url("/b"), modem.sha256), second, In(seconds(5)));
  const FetchResult refused =
      fetcher->Exchange(Get(server.Url("/c"), OtherCertificate().sha256), third, In(seconds(5)));
  fetcher.reset();
  server.Join();
  EXPECT_EQ(server.handshakes(), 1);
  EXPECT_TRUE(unpinned.whole) << unpinned.error;
  EXPECT_EQ(unpinned.certificate_sha256, modem.sha256);
  EXPECT_TRUE(pinned.whole) << pinned.error;
  EXPECT_EQ(pinned.certificate_sha256, modem.sha256);
  EXPECT_FALSE(refused.responded);
  EXPECT_TRUE(refused.certificate_refused);
  EXPECT_EQ(refused.certificate_sha256, modem.sha256);
  EXPECT_EQ(server.requests().size(), 2u);
}

// Each case fixes the server to one protocol version. The older ones also get an RSA key-exchange
// or SHA-1-signed suite at security level 0. The fetcher must complete each one and report the
// certificate's fingerprint.
TEST_F(ExchangePosixTest, TlsAsOldModemsSpeakIt) {
  const struct {
    const char* name;
    int version;
    const char* ciphers;
    const char* signatures;
  } cases[] = {
      {"TLS 1.2, RSA key exchange", TLS1_2_VERSION, "AES128-SHA:@SECLEVEL=0", nullptr},
      {"TLS 1.2, signed with SHA-1", TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA:@SECLEVEL=0",
       "RSA+SHA1"},
      {"TLS 1.0, RSA key exchange", TLS1_VERSION, "AES128-SHA:@SECLEVEL=0", nullptr},
      {"TLS 1.3", TLS1_3_VERSION, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TlsContext tls = ServerTls(ModemCertificate(), c.version, c.ciphers, c.signatures);
    ASSERT_TRUE(tls);
    ModemServer server({"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nbody"}, tls.get());
    ByteBuffer body;
    const FetchResult result =
        NewHttpFetcher()->Exchange(Get(server.Url("/")), body, In(seconds(10)));
    EXPECT_TRUE(result.whole) << result.error;
    EXPECT_EQ(body, Bytes("body"));
    EXPECT_EQ(result.certificate_sha256, ModemCertificate().sha256);
  }
}

// The server has no TLS context and no responses. The client's hello arrives as bytes that never
// form an HTTP head, so nothing answers and only the 300 ms deadline ends the wait. The lower
// bound of 290 ms allows for timer granularity.
TEST_F(ExchangePosixTest, TheDeadlineBoundsAHandshakeThatNeverEnds) {
  // Takes the connection and the client's hello, and never answers.
  ModemServer server({});
  ByteBuffer body = Bytes("old");
  const auto started = std::chrono::steady_clock::now();
  const FetchResult result =
      NewHttpFetcher()->Exchange(Get("https://127.0.0.1:" + std::to_string(server.port()) + "/"),
                                 body, started + milliseconds(300));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, milliseconds(290));
  EXPECT_LT(took, milliseconds(3000));  // slack for a busy machine
  EXPECT_FALSE(result.responded);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(body, Bytes("old"));
}

// There are two connection slots. The exchange's response closes its connection, so FetchPage must
// open a second one, and the client abandons that handshake over the self-signed certificate. As a
// result, only one request reaches the server.
TEST_F(ExchangePosixTest, APageFetchStillChecksTheChain) {
  // The modem's TLS rule belongs to the exchange: a page fetched after it
  // on the same client meets the self-signed certificate with libcurl's
  // chain check.
  const TlsContext tls = ServerTls(ModemCertificate());
  ASSERT_TRUE(tls);
  ModemServer server({"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nok", kOk}, tls.get(), 2);
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  ByteBuffer exchanged;
  ByteBuffer page;
  const FetchResult exchange = fetcher->Exchange(Get(server.Url("/a")), exchanged, In(seconds(5)));
  const FetchResult fetched = fetcher->FetchPage(server.Url("/b"), page, In(seconds(5)));
  fetcher.reset();
  server.Join();
  EXPECT_TRUE(exchange.whole) << exchange.error;
  EXPECT_FALSE(fetched.responded);
  EXPECT_NE(fetched.error.find("certificate"), std::string::npos) << fetched.error;
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
