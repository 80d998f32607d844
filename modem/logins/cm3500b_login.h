// CM3500B: a plain form login over HTTPS only; the session is a credential
// cookie, released with logout_cgi after every run.
#pragma once

#include "modem/logins/page_login.h"

const PageLogin& Cm3500bLogin();
