// A login a family's pages sit behind: how detection tells its login page,
// and one run's exchange with it (log in once, fetch the data pages, log out).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "modem/basic_authentication.h"
#include "modem/logins/modem_session.h"
#include "modem/tables/html_table.h"

struct LoginReading {
  enum class Outcome {
    kRead,                // logged in, data pages fetched
    kNoResponse,          // the modem did not answer (or the deadline came)
    kRefused,             // credentials refused, or the data page is still the login page
    kLockedOut,           // the modem refuses logins for a while: |detail| says how long or why
    kCertificateRefused,  // HTTPS: not the pinned certificate; nothing was sent
    kUnexpected,          // an answer no login of this kind gives: |detail| says which
    kNotTried,            // the login could not be tried: |detail| says why; no password went
  };
  Outcome outcome = Outcome::kNoResponse;
  // For people: the modem's own words, a lockout's length, what was unexpected.
  // Never anything derived from the password.
  std::string detail;
  // kLockedOut: how long the modem said it refuses logins, in seconds; 0:
  // until it restarts; negative: it did not say.
  double lockout_seconds = -1;
  // The data bodies, in the order of the family's |paths| (for HNAP: the
  // JSON replies), when read.
  std::vector<std::string> bodies;
  // A logout was sent (where the login has one), and what it got.
  bool logged_out = false;
  // What this run learnt of the modem's login that spares a later run some
  // requests (HNAP: the model set and the HMAC), in a few plain words; kept
  // with the remembered family and given back through
  // ModemSession::login_hint. Never anything derived from the password.
  std::string learnt;
};

struct PageLogin {
  // "form", "url-token", "nonce-form", "hnap".
  std::string_view kind;
  // The login is spoken only over HTTPS: the password never goes over HTTP.
  bool https_only = false;
  // Where detection looks for the login page without credentials; the
  // family's first data path answers with it too on most models.
  std::string_view login_path;
  // Whether |page| (|body| read by ReadHtmlTables), fetched from |path|
  // without credentials, is this login's page (or the redirect page that
  // leads to it).
  bool (*is_login_page)(std::string_view path, const HtmlPage& page, std::string_view body);
  // One run's exchange: at most one login attempt, the data pages, and the
  // logout where the login has one, also after a failure past the login
  // (the session's deadline keeps some time for it).
  LoginReading (*read)(ModemSession& session, const BasicLogin& login);
  // Whether |body|, fetched from a data path without credentials, is the
  // small page that sends the browser to |login_path| (null: the data path
  // answers with the login page itself). Such a page only points there: the
  // login page at |login_path| tells the family.
  bool (*leads_to_login_page)(std::string_view body) = nullptr;
};
