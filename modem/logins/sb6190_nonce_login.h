// SB6190 from firmware 9.1.103: a form posted with a nonce the client picks,
// answered "Url:" or "Error:"; the session is a credential cookie, released
// by posting the same nonce to the logout. The login page's inputs tell the
// build that packs user and password into one field.
#pragma once

#include <string>
#include <string_view>

#include "modem/logins/page_login.h"

const PageLogin& Sb6190NonceLogin();

// One run's exchange with |nonce| as the login's (8 decimal digits).
LoginReading Sb6190NonceExchange(ModemSession& session, const BasicLogin& login,
                                 std::string_view nonce);

// 8 random decimal digits.
std::string NewLoginNonce();
