// The HNAP login of the MB8611, MB8600, S33 and S34: a signed JSON API over
// HTTPS. One run: tell the HMAC (unless already known), ask for a challenge,
// log in, make one GetMultipleHNAPs data call, and log out where the model's
// page does (S33, S34), also after a failed data call.
#pragma once

#include <cstdint>
#include <optional>

#include "modem/logins/hnap_models.h"
#include "modem/logins/hnap_signature.h"
#include "modem/logins/page_login.h"

// What is known of the modem before logging in, from detection or an
// earlier run. What is not known the login asks for without credentials:
// the login page for the models, a login script for the HMAC. The MB86xx
// always sign with MD5.
struct HnapModem {
  std::optional<HnapModels> models;
  std::optional<HnapHmac> hmac;
};

// The wall clock in Unix milliseconds, for the signatures' TIME.
using UnixMillisecondsClock = std::uint64_t (*)();
std::uint64_t SystemUnixMilliseconds();

// One run's exchange. |reading.bodies| holds the data call's JSON reply.
LoginReading ReadOverHnap(ModemSession& session, const BasicLogin& login, const HnapModem& known,
                          UnixMillisecondsClock clock);

// Whether |body| is an HNAP modem's login page (any path).
bool IsHnapLoginPage(std::string_view path, const HtmlPage& page, std::string_view body);

// kind "hnap", HTTPS only, the login page at /Login.html; its |read| knows
// nothing beforehand and keeps the real clock.
extern const PageLogin kHnapLogin;
