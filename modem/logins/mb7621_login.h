// MB7621: a form login over plain HTTP with the password escaped and base64
// encoded; one session for the whole modem, released after every run.
#pragma once

#include "modem/logins/page_login.h"

const PageLogin& Mb7621Login();
