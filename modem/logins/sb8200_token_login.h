// SB8200 (HTTPS firmware): the user and password in the login URL, then a
// token in the data page's URL with the session cookie; on build (b) the
// token is a cookie instead, and a logout releases the modem's one session.
// HTTPS only.
#pragma once

#include "modem/logins/page_login.h"

const PageLogin& Sb8200TokenLogin();
