// URLs read by WinINet's InternetCrackUrlW, the parser WinINet connects by.
#include <windows.h>
#include <wininet.h>

#include <string>
#include <utility>

#include "modem/parsed_url.h"
#include "modem/wide_text_win.h"

bool ParseUrl(std::string_view url, ParsedUrl& parsed) {
  if (url.find('\0') != std::string_view::npos) return false;
  const std::wstring wide = Utf8ToWide(url);
  URL_COMPONENTSW components = {};
  components.dwStructSize = sizeof(components);
  // Non-zero lengths without buffers: the parts are pointed out in |wide|.
  components.dwSchemeLength = 1;
  components.dwHostNameLength = 1;
  components.dwUserNameLength = 1;
  components.dwPasswordLength = 1;
  if (!InternetCrackUrlW(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &components)) {
    return false;
  }
  ParsedUrl read;
  switch (components.nScheme) {
    case INTERNET_SCHEME_HTTP:
      read.scheme = "http";
      break;
    case INTERNET_SCHEME_HTTPS:
      read.scheme = "https";
      break;
    default:
      if (components.lpszScheme == nullptr) return false;
      read.scheme = WideToUtf8(std::wstring_view(components.lpszScheme, components.dwSchemeLength));
      for (char& c : read.scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      break;
  }
  if (components.lpszHostName == nullptr || components.dwHostNameLength == 0) return false;
  read.host = WideToUtf8(std::wstring_view(components.lpszHostName, components.dwHostNameLength));
  // A zone id is no modem's address; an IPv6 address split short (wine
  // reads "[fe80::1]" with no port as host "[fe80" on port 1) is no URL
  // read.
  if (read.host.find('%') != std::string::npos) return false;
  if (read.host.front() == '[' && read.host.back() != ']') return false;
  // WinINet may give an IPv6 address without its brackets.
  if (read.host.find(':') != std::string::npos && read.host.front() != '[') {
    read.host = "[" + read.host + "]";
  }
  read.port = components.nPort;
  // An empty user has no length: the '@' before the host (or before the
  // bracket of an IPv6 one) tells it was there.
  const wchar_t* before_host = components.lpszHostName;
  if (before_host > wide.c_str() && before_host[-1] == L'[') --before_host;
  read.has_userinfo = components.dwUserNameLength > 0 || components.dwPasswordLength > 0 ||
                      (before_host > wide.c_str() && before_host[-1] == L'@');
  parsed = std::move(read);
  return true;
}
