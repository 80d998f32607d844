#include "modem/modem_address.h"

#include <cstddef>

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsHostNameChar(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
         c == '.';
}

// 1 to 65535, digits only. Leading zeros are harmless ("080" is port 80), but
// the digit count is capped so the value cannot overflow.
bool IsPort(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (char c : text) {
    if (!IsAsciiDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

// A bracketed IPv6 literal: "[" hex digits and colons "]", with at least one
// colon. Dotted IPv4 tails and zone ids are not needed for a modem.
bool IsBracketedIpv6(std::string_view text) {
  if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
  bool has_colon = false;
  for (char c : text.substr(1, text.size() - 2)) {
    if (c == ':') {
      has_colon = true;
    } else if (!IsHexDigit(c)) {
      return false;
    }
  }
  return has_colon;
}

bool IsHostName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsHostNameChar(c)) return false;
  }
  return true;
}

// Only a plain host or host:port may go into the URL: anything that could add
// a path, user info, query or fragment would let the variable steer the
// request somewhere other than a status page.
bool IsHostAndPort(std::string_view text) {
  std::string_view host = text;
  std::string_view port;
  bool has_port = false;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(0, close + 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      has_port = true;
      port = rest.substr(1);
    }
    if (!IsBracketedIpv6(host)) return false;
  } else {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      has_port = true;
    }
    if (!IsHostName(host)) return false;
  }
  return !has_port || IsPort(port);
}

}  // namespace

const char* BuiltInModemAddress() { return MODEMPROBE_MODEM_ADDRESS; }

bool ChooseModemHost(const char* override_value, std::string& host) {
  if (override_value == nullptr) {
    host = BuiltInModemAddress();
    return true;
  }
  // A variable that is set but empty is refused rather than read as unset: a
  // half-finished setup should fail loudly, not quietly reach the real modem.
  if (!IsHostAndPort(override_value)) return false;
  host = override_value;
  return true;
}

std::string PageUrl(std::string_view host, std::string_view path) {
  std::string url = "http://";
  url += host;
  url += path;
  return url;
}

namespace {

// |host_port| without its port: "127.0.0.1", "[fe80::1]", "modem".
std::string_view HostPart(std::string_view host_port) {
  const std::size_t colon = host_port.rfind(':');
  const std::size_t bracket = host_port.rfind(']');
  if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket)) {
    return host_port;
  }
  return host_port.substr(0, colon);
}

}  // namespace

std::string ModemOrigin(std::string_view url, std::string_view modem_host) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string();
  const std::string_view scheme = url.substr(0, scheme_end);
  if (scheme != "http" && scheme != "https") return std::string();
  const std::string_view origin = url.substr(0, url.find('/', scheme_end + 3));
  if (HostPart(origin.substr(scheme_end + 3)) != HostPart(modem_host)) return std::string();
  return std::string(origin);
}
