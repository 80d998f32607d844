#include "modem/modem_address.h"

#include <cstddef>

#include "modem/ascii_text.h"
#include "modem/parsed_url.h"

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

// |text| as a host and, when it has one, a port, split where the port
// begins (after the closing bracket of an IPv6 address); false when there is
// a second ':' outside brackets or an unclosed bracket.
bool SplitHostAndPort(std::string_view text, std::string_view& host, std::string_view& port,
                      bool& has_port) {
  host = text;
  port = std::string_view();
  has_port = false;
  std::size_t colon = std::string_view::npos;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      colon = close + 1;
    }
  } else {
    colon = text.find(':');
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
      return false;
    }
  }
  if (colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    has_port = true;
  }
  return true;
}

// Only a plain host or host:port may go into the URL: anything that could add
// a path, user info, query or fragment would let the variable steer the
// request somewhere other than a status page.
bool IsHostAndPort(std::string_view text) {
  std::string_view host;
  std::string_view port;
  bool has_port = false;
  if (!SplitHostAndPort(text, host, port, has_port)) return false;
  const bool host_ok =
      !host.empty() && host.front() == '[' ? IsBracketedIpv6(host) : IsHostName(host);
  return host_ok && (!has_port || IsPort(port));
}

int PortNumber(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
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

std::string ModemHttpOrigin(std::string_view modem_host) {
  return "http://" + std::string(modem_host);
}

std::string ModemHttpsOrigin(std::string_view modem_host) {
  return "https://" + std::string(modem_host);
}

std::string ModemOrigin(std::string_view url, std::string_view modem_host) {
  ParsedUrl parsed;
  if (!ParseUrl(url, parsed) || parsed.has_userinfo) return std::string();
  const bool https = parsed.scheme == "https";
  if (!https && parsed.scheme != "http") return std::string();
  std::string_view host;
  std::string_view port;
  bool has_port = false;
  if (!SplitHostAndPort(modem_host, host, port, has_port)) return std::string();
  // HTTPS is asked on the port configured too; else each scheme's own.
  const int modem_port = has_port ? PortNumber(port) : https ? 443 : 80;
  if (!EqualsIgnoringAsciiCase(parsed.host, host) || parsed.port != modem_port) {
    return std::string();
  }
  return https ? ModemHttpsOrigin(modem_host) : ModemHttpOrigin(modem_host);
}

bool IsModemOrigin(std::string_view origin, std::string_view modem_host) {
  return origin == ModemHttpOrigin(modem_host) || origin == ModemHttpsOrigin(modem_host);
}
