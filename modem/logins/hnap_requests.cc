/*
 * Builds the JSON bodies of the HNAP Login, Logout and GetMultipleHNAPs calls, and derives the two
 * login keys from the challenge reply. Each body is one compact line with its keys in insertion
 * order.
 */
#include "modem/logins/hnap_requests.h"

#include <nlohmann/json.hpp>

namespace {

// Keys in the order the modems' own pages send them.
using OrderedJson = nlohmann::ordered_json;

// A user name that is not UTF-8 is sent with U+FFFD in place of its bad
// bytes rather than stopping the run.
std::string Text(const OrderedJson& json) {
  // An indent of -1 writes no whitespace, and false keeps non-ASCII as UTF-8 rather than escaping
  // it.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string LoginBody(std::string_view call, std::string_view action, std::string_view user,
                      std::string_view login_password) {
  OrderedJson login = OrderedJson::object();
  login["Action"] = std::string(action);
  login["Username"] = std::string(user);
  login["LoginPassword"] = std::string(login_password);
  login["Captcha"] = "";
  login["PrivateLogin"] = "LoginPassword";
  OrderedJson body = OrderedJson::object();
  body[std::string(call)] = std::move(login);
  return Text(body);
}

}  // namespace

HnapKeys DeriveHnapKeys(HnapHmac hmac, std::string_view public_key, std::string_view password,
                        std::string_view challenge) {
  HnapKeys keys;
  // The private key digests the public key followed by the password, with the challenge; the login
  // password then digests that private key with the same challenge.
  keys.private_key = HnapDigest(hmac, std::string(public_key) + std::string(password), challenge);
  keys.login_password = HnapDigest(hmac, keys.private_key, challenge);
  return keys;
}

std::string HnapChallengeRequestBody(std::string_view user) {
  // The challenge request carries an empty LoginPassword.
  return LoginBody("Login", "request", user, "");
}

std::string HnapLoginBody(std::string_view user, std::string_view login_password) {
  return LoginBody("Login", "login", user, login_password);
}

// Logout always names Admin, whatever user logged in.
std::string HnapLogoutBody() { return LoginBody("Logout", "logout", "Admin", ""); }

std::string GetMultipleHnapsBody(const std::vector<std::string_view>& actions) {
  OrderedJson wanted = OrderedJson::object();
  // Each action maps to an empty string, e.g. {"GetMultipleHNAPs":{"A":"","B":""}}, and a repeated
  // action is written once.
  for (const std::string_view action : actions) wanted[std::string(action)] = "";
  OrderedJson body = OrderedJson::object();
  body["GetMultipleHNAPs"] = std::move(wanted);
  return Text(body);
}
