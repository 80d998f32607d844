// Where the modem's status pages are.
#pragma once

#include <string>
#include <string_view>

constexpr char kUpstreamPath[] = "/cgi-bin/VmRouterStatusUpstreamCfgCgi";
constexpr char kDownstreamPath[] = "/cgi-bin/VmRouterStatusDownstreamCfgCgi";
// The name of the family these two pages make, beside the other families of
// status pages (modem/families).
constexpr char kBuiltInFamily[] = "cgi-status";

// Environment variable that points the probe at another host or host:port.
constexpr char kModemOverrideVariable[] = "MODEMPROBE_MODEM";

// The modem's built-in address, fixed when the program is built.
const char* BuiltInModemAddress();

// The host to ask: the override when |override_value| is set, else the
// built-in address. False when the override is not a plain host or host:port.
bool ChooseModemHost(const char* override_value, std::string& host);

// "http://" + host + path.
std::string PageUrl(std::string_view host, std::string_view path);

// The origin ("http://host[:port]" or "https://host[:port]") of |url| when
// it is on the host of |modem_host| (any port); empty when |url| is on
// another host or has no scheme. What a login may be sent to: never a host
// a redirect chose.
std::string ModemOrigin(std::string_view url, std::string_view modem_host);
