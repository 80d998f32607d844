// The page fetch and the login exchange on libcurl's easy interface; the
// certificate pin through libcurl's OpenSSL context.
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modem/ascii_text.h"
#include "modem/crypto.h"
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

// Modems speak TLS 1.0 to 1.2 with ciphers that OpenSSL no longer offers by
// default (RSA key exchange, SHA-1, short keys); security level 0 lets them
// through. TLS 1.3 stays on for a modem that offers it.
constexpr char kModemCiphers[] = "DEFAULT:@SECLEVEL=0";

struct CurlHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// The certificate rule of one exchange and what the TLS connection showed.
// It lives as long as the handle: the TLS context of a connection kept open
// for the next request still points to it.
struct CertificateCheck {
  // The handle whose connections are checked.
  CURL* handle = nullptr;
  // Check the certificates this request meets (an exchange with the modem).
  bool active = false;
  // The fingerprint the server must present; empty accepts any.
  std::string pin;
  // The fingerprint of the certificate presented on the connection the last
  // request went out on; empty over plain HTTP.
  std::string presented;
  // The presented certificate is not the pinned one: the request was not
  // sent.
  bool refused = false;

  // Takes |fingerprint| as the one presented; false when the pin refuses it.
  bool Accept(std::string fingerprint) {
    presented = std::move(fingerprint);
    refused = !pin.empty() && !EqualsIgnoringAsciiCase(presented, pin);
    return !refused;
  }
};

// The SHA-256 of |certificate|'s DER bytes in lower-case hex; empty when
// there is none.
std::string Fingerprint(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
    return {};
  }
  return HexText(std::string_view(reinterpret_cast<const char*>(digest), length), false);
}

// Stands in for the chain check during the handshake: the pin decides, and
// a refused certificate ends the handshake before any request byte is sent.
int OnServerCertificate(X509_STORE_CTX* store, void* context) {
  CertificateCheck& check = *static_cast<CertificateCheck*>(context);
  if (check.Accept(Fingerprint(X509_STORE_CTX_get0_cert(store)))) return 1;
  X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

CURLcode OnTlsContext(CURL*, void* ssl_context, void* context) {
  SSL_CTX* tls = static_cast<SSL_CTX*>(ssl_context);
  SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(tls, OnServerCertificate, context);
  // Old TLS stacks lack the secure renegotiation extension, which OpenSSL 3
  // demands by default; renegotiating is refused instead, so a connection
  // never changes its certificate after the check.
  SSL_CTX_set_options(tls, SSL_OP_LEGACY_SERVER_CONNECT | SSL_OP_NO_RENEGOTIATION);
  return CURLE_OK;
}

// Called for every request just before it is sent, on a new connection or
// one kept open: the certificate of a reused connection is checked and
// reported here, as no handshake shows it again.
int OnConnectionReady(void* context, char*, char*, int, int) {
  CertificateCheck& check = *static_cast<CertificateCheck*>(context);
  if (!check.active) return CURL_PREREQFUNC_OK;
  const char* scheme = nullptr;
  if (curl_easy_getinfo(check.handle, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme != nullptr &&
      EqualsIgnoringAsciiCase(scheme, "http")) {
    // Plain HTTP: no certificate, nothing to pin.
    check.presented.clear();
    check.refused = false;
    return CURL_PREREQFUNC_OK;
  }
  // A TLS connection whose certificate cannot be seen (another TLS library,
  // none presented) passes only when no pin is asked for.
  const curl_tlssessioninfo* session = nullptr;
  X509* certificate = nullptr;
  if (curl_easy_getinfo(check.handle, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK &&
      session != nullptr && session->backend == CURLSSLBACKEND_OPENSSL &&
      session->internals != nullptr) {
    certificate = SSL_get0_peer_certificate(static_cast<SSL*>(session->internals));
  }
  return check.Accept(Fingerprint(certificate)) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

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
  // The header block's Location and Set-Cookie values.
  std::string location;
  std::vector<std::string> set_cookies;

  std::size_t Received() const { return body.size() - start; }
};

// The value of header |line| when it is "|lower_name|:" in any case, with
// the blanks and line end around it removed.
bool HeaderValue(std::string_view line, std::string_view lower_name, std::string_view& value) {
  if (line.size() <= lower_name.size() || line[lower_name.size()] != ':' ||
      !EqualsIgnoringAsciiCase(line.substr(0, lower_name.size()), lower_name)) {
    return false;
  }
  value = line.substr(lower_name.size() + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ') value.remove_suffix(1);
  return true;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* context) {
  Transfer& transfer = *static_cast<Transfer*>(context);
  const size_t length = size * count;
  const std::string_view line(data, length);
  std::string_view value;
  if (line.substr(0, 5) == "HTTP/") {
    // "HTTP/1.1 100 Continue" is followed by the real status line.
    const size_t space = line.find(' ');
    transfer.final_status =
        space != std::string_view::npos && space + 1 < line.size() && line[space + 1] != '1';
    // Each response (a redirect, the final one) has its own challenges,
    // target and cookies.
    transfer.offers_basic = false;
    transfer.location.clear();
    transfer.set_cookies.clear();
  } else if (HeaderValue(line, "www-authenticate", value)) {
    if (OffersBasicAuthentication(value)) transfer.offers_basic = true;
  } else if (HeaderValue(line, "location", value)) {
    transfer.location = value;
  } else if (HeaderValue(line, "set-cookie", value)) {
    transfer.set_cookies.emplace_back(value);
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
std::string SetSharedOptions(CURL* handle, CertificateCheck* check) {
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
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(kTransferChunk));
  // A proxy's tunnel reply is not the modem's response.
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBodyBytes);
  // Every handshake is a full one, so that each shows its certificate.
  curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, OnConnectionReady);
  curl_easy_setopt(handle, CURLOPT_PREREQDATA, check);
  return deadline_gap;
}

// The options of one request on the shared handle, put back to the handle's
// defaults when it goes out of scope: the handle serves the next request
// too, and nothing of this one (credentials, headers, a body, the TLS rule)
// may go with it, nor a pointer to what is gone.
class RequestOptions {
 public:
  RequestOptions(CURL* handle, CertificateCheck& check, char* error_text, Transfer* transfer)
      : handle_(handle), check_(check) {
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, transfer);
    check_.active = false;
    check_.pin.clear();
    check_.presented.clear();
    check_.refused = false;
  }

  ~RequestOptions() {
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(handle_, CURLOPT_PASSWORD, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
    // Setting the body makes a POST; the GET after it makes a GET again.
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_DEFAULT));
    curl_easy_setopt(handle_, CURLOPT_SSL_CIPHER_LIST, nullptr);
    curl_easy_setopt(handle_, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    curl_easy_setopt(handle_, CURLOPT_SSL_CTX_DATA, nullptr);
    check_.active = false;
  }
  RequestOptions(const RequestOptions&) = delete;
  RequestOptions& operator=(const RequestOptions&) = delete;

  // Basic only, sent with the first request: no round trip to learn the
  // scheme, and never a weaker one chosen by whoever answers.
  void SetBasicLogin(const BasicLogin& login) {
    curl_easy_setopt(handle_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(handle_, CURLOPT_USERNAME, login.user.c_str());
    curl_easy_setopt(handle_, CURLOPT_PASSWORD, login.password.c_str());
  }

  // The method, body and headers of |request|, with redirects followed only
  // when it asks. False, with the reason, for a request that cannot go out
  // as given.
  bool SetRequest(const HttpRequest& request, std::string& error) {
    const bool post = request.method == "POST";
    if (!post && request.method != "GET") {
      error = "cannot send a " + request.method + " request";
      return false;
    }
    curl_slist* list = nullptr;
    bool content_type_given = false;
    for (const auto& [name, value] : request.headers) {
      // A line break would start a header (or a request) of its own.
      if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
          value.find_first_of("\r\n") != std::string::npos) {
        error = "cannot send the header \"" + name.substr(0, name.find_first_of("\r\n")) + "\"";
        return false;
      }
      content_type_given |= EqualsIgnoringAsciiCase(name, "content-type");
      // "Name;" is libcurl's way to send a header with no value.
      if (!Append(list, value.empty() ? name + ";" : name + ": " + value)) {
        error = "out of memory for the request headers";
        return false;
      }
    }
    if (post) {
      // The body goes with the request at once, and no type the caller did
      // not choose goes with it.
      if (!Append(list, "Expect:") || (!content_type_given && !Append(list, "Content-Type:"))) {
        error = "out of memory for the request headers";
        return false;
      }
      curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, request.body.data());
    }
    headers_.reset(list);
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    return true;
  }

  // TLS as modems speak it: any version from 1.0, legacy ciphers, no chain
  // or host name check (a modem signs its own certificate), the pin instead.
  // False, with the reason, when this libcurl cannot check a pin.
  bool SetModemTls(const std::string& pin, std::string& error) {
    if (curl_easy_setopt(handle_, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext) != CURLE_OK ||
        curl_easy_setopt(handle_, CURLOPT_SSL_CTX_DATA, &check_) != CURLE_OK) {
      error = "this libcurl does not use OpenSSL: cannot check a modem's certificate";
      return false;
    }
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_0));
    curl_easy_setopt(handle_, CURLOPT_SSL_CIPHER_LIST, kModemCiphers);
    check_.active = true;
    check_.pin = pin;
    return true;
  }

 private:
  static bool Append(curl_slist*& list, const std::string& line) {
    curl_slist* longer = curl_slist_append(list, line.c_str());
    if (longer == nullptr) {
      curl_slist_free_all(list);
      list = nullptr;
      return false;
    }
    list = longer;
    return true;
  }

  CURL* handle_;
  CertificateCheck& check_;
  HeaderList headers_;
};

class CurlFetcher : public Fetcher {
 public:
  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline deadline) override {
    return Send(PageRequest(url), nullptr, false, buffer, deadline);
  }

  FetchResult FetchPageWithLogin(const std::string& url, const BasicLogin& login,
                                 ByteBuffer& buffer, Deadline deadline) override {
    // libcurl's cookie engine stays off: the challenge's cookies go back by
    // hand, and none outlives the fetch.
    return SendKeepingChallengeCookies(buffer, [&](const std::string& cookies) {
      HttpRequest request = PageRequest(url);
      if (!cookies.empty()) request.headers.emplace_back("Cookie", cookies);
      return Send(request, &login, false, buffer, deadline);
    });
  }

  FetchResult Exchange(const HttpRequest& request, ByteBuffer& buffer, Deadline deadline) override {
    return Send(request, nullptr, true, buffer, deadline);
  }

 private:
  // A page is a GET that follows redirects, with the chain checked as
  // libcurl does by default.
  static HttpRequest PageRequest(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.follow_redirects = true;
    return request;
  }

  FetchResult Send(const HttpRequest& request, const BasicLogin* login, bool modem_tls,
                   ByteBuffer& buffer, Deadline deadline) {
    const auto started = std::chrono::steady_clock::now();
    FetchResult result;
    // One handle for every page: a modem that keeps the connection open
    // serves the second page on the first page's connection. (It is not
    // reset between pages: libcurl 7.88 then reads into a buffer of the old
    // size.)
    if (!curl_) {
      curl_.reset(curl_easy_init());
      certificate_check_.handle = curl_.get();
      if (curl_) deadline_gap_ = SetSharedOptions(curl_.get(), &certificate_check_);
    }
    if (!curl_) {
      result.error = "cannot start the HTTP client";
      return result;
    }
    result.deadline_gap = deadline_gap_;
    CURL* handle = curl_.get();
    Transfer transfer(buffer);
    char error_text[CURL_ERROR_SIZE] = "";
    RequestOptions options(handle, certificate_check_, error_text, &transfer);
    if (login != nullptr) options.SetBasicLogin(*login);
    if (!options.SetRequest(request, result.error) ||
        (modem_tls && !options.SetModemTls(request.pinned_certificate, result.error))) {
      return result;
    }
    // Room for the largest body up front: memory the body never reaches is
    // never touched, and growing would hold the old and the new copy at once.
    buffer.reserve(buffer.size() + kMaxBodyBytes);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // The deadline bounds everything: connect, handshake, redirects, a
    // dripping or endless body. At least 1 ms, as 0 would mean no limit.
    const auto now = std::chrono::steady_clock::now();
    const long remaining_ms = static_cast<long>(std::max<std::chrono::steady_clock::rep>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, remaining_ms);

    // A response whose body was then cut off (reset, short, stalled, over
    // the cap) still counts with what arrived; the code only explains.
    const CURLcode code = curl_easy_perform(handle);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.certificate_sha256 = certificate_check_.presented;
    result.certificate_refused = certificate_check_.refused;
    if (certificate_check_.refused) {
      result.error = "the certificate presented (" + certificate_check_.presented +
                     ") is not the one pinned (" + certificate_check_.pin + ")";
    } else if (transfer.cut_at_cap) {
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
    const char* final_url = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &final_url);
    result.responded = true;
    result.whole = code == CURLE_OK && !transfer.cut_at_cap;
    result.http_status = static_cast<int>(status);
    result.bytes = transfer.Received();
    result.asks_for_basic_login = result.http_status == 401 && transfer.offers_basic;
    result.final_url = final_url != nullptr ? final_url : request.url;
    result.location = std::move(transfer.location);
    result.set_cookies = std::move(transfer.set_cookies);
    return result;
  }

  // Declared before the handle, which points to it, so that it outlives the
  // handle's connections.
  CertificateCheck certificate_check_;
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
