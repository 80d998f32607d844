// CM2000: a form login whose action changes on every load of the form, over
// plain HTTP; released through the logout page's form after every run.
#pragma once

#include "modem/logins/page_login.h"

const PageLogin& Cm2000Login();
