// URLs read by libcurl's URL API, the parser libcurl connects by.
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "modem/ascii_text.h"
#include "modem/parsed_url.h"

namespace {

// Lets the handle be freed by curl_url_cleanup on every return path of ParseUrl, failures
// included.
struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// The part |which| of |url|: false when it is not there.
bool GetPart(CURLU* url, CURLUPart which, unsigned int flags, std::string& value) {
  char* text = nullptr;
  // Any error code counts as absent, which is how a missing part such as a user or a zone id is
  // told apart.
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) return false;
  // The text libcurl allocated goes into a CurlText so that curl_free releases it after the copy
  // into |value|.
  const CurlText owned(text);
  value = owned.get();
  return true;
}

}  // namespace

bool ParseUrl(std::string_view url, ParsedUrl& parsed) {
  // A NUL would end the text libcurl reads early.
  if (url.find('\0') != std::string_view::npos) return false;
  std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
  // The string_view is copied into a std::string because libcurl reads a NUL-terminated text.
  if (!handle ||
      curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return false;
  }
  ParsedUrl read;
  std::string port;
  std::string unused;
  if (!GetPart(handle.get(), CURLUPART_SCHEME, 0, read.scheme) ||
      !GetPart(handle.get(), CURLUPART_HOST, 0, read.host) ||
      !GetPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, port) ||
      GetPart(handle.get(), CURLUPART_ZONEID, 0, unused)) {
    return false;
  }
  for (char& c : read.scheme) c = ToLowerAscii(c);
  // The port text libcurl gives is decimal digits, so atoi reads it whole.
  read.port = std::atoi(port.c_str());
  read.has_userinfo = GetPart(handle.get(), CURLUPART_USER, 0, unused) ||
                      GetPart(handle.get(), CURLUPART_PASSWORD, 0, unused) ||
                      GetPart(handle.get(), CURLUPART_OPTIONS, 0, unused);
  // |parsed| is written only here, so every failure leaves it as it was.
  parsed = std::move(read);
  return true;
}
