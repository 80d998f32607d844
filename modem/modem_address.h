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

// The modem's own two origins, the only places a credential goes:
// "http://" |modem_host|, and "https://" |modem_host| (HTTPS on the port
// configured, else on 443).
std::string ModemHttpOrigin(std::string_view modem_host);
std::string ModemHttpsOrigin(std::string_view modem_host);

// Which of the modem's own origins |url| is on: the one of its scheme when
// that is http or https, it names no user or password, and its host and
// port (read by the platform's URL parser, a default port included) are
// those of |modem_host| (its port, else the scheme's default). Empty
// otherwise: a host or port a redirect chose is never the modem's.
std::string ModemOrigin(std::string_view url, std::string_view modem_host);

// Whether |origin| is one of the modem's own two origins.
bool IsModemOrigin(std::string_view origin, std::string_view modem_host);
