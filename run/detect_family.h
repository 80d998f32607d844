// Finding which family of status pages a modem serves, when it does not
// serve the built-in pages: a few plain GETs, each answer held against the
// families' fingerprints.
#pragma once

#include <string>
#include <vector>

#include "modem/families/family.h"
#include "modem/fetch.h"

// One page fetched, with its body, so that no run fetches a page twice.
struct FetchedPage {
  std::string path;
  FetchResult fetch;
  ByteBuffer body;
};

// What one detection request found.
struct DetectionStep {
  std::string path;
  FetchResult fetch;
  // The family the answer told ("" when none): its page, or its login.
  std::string family;
  // The answer was that family's request for a login (HTTP Basic).
  bool asks_for_login = false;
  // The answer was that family's login page (a form, a token, HNAP).
  bool shows_login_page = false;
  // Asked over HTTPS, at this origin ("https://host[:port]"); empty: HTTP.
  std::string https_origin;
  // The answer came to a request made before detection (not made again).
  bool earlier = false;
};

struct Detection {
  // Null when no family answered.
  const Family* family = nullptr;
  // Every page seen, those the caller passed first, in the order fetched;
  // only the one that told the family keeps its body.
  std::vector<FetchedPage> pages;
  // One per request made here, after the earlier answer that told the
  // family when one did.
  std::vector<DetectionStep> steps;

  // The page fetched from |path|, or null.
  const FetchedPage* PageAt(const std::string& path) const;
};

// Tries |families| in order, each by its first path, sent without
// credentials, until one answers as that family does: its page (a response
// its fingerprint accepts), or a 401 asking for HTTP Basic authentication on
// the path of a family that asks for it. A path already in |seen| is not
// fetched again. A data path answered by a page that only sends the browser
// to the family's login page (PageLogin::leads_to_login_page) is followed by
// that login page, which tells the family. Stops at the first family found,
// at the first request that gets no response (no modem there), and at
// |deadline|.
Detection DetectFamily(Fetcher& fetcher, const std::string& modem_host, Deadline deadline,
                       std::vector<FetchedPage> seen, const std::vector<Family>& families);

// The modem's own HTTPS origin (ModemHttpsOrigin) when one of |fetches|
// was redirected there; else empty. A redirect to another host or port
// says nothing: nothing is ever sent there. A modem that did not answer at
// all is not taken to speak HTTPS: only a family known to (ReadFamily) is
// asked over HTTPS then.
std::string HttpsOriginAfter(const std::vector<const FetchResult*>& fetches,
                             const std::string& modem_host);

// Tries, at the modem's HTTPS origin, the login page of each of |families|
// whose login is spoken only over HTTPS, then the first page of each whose
// Basic login may be spoken there (Family::basic_over_https), holding the
// modem to |pinned_certificate|, or when there is none to the first
// certificate it presents here. An answer that a redirect took off the modem
// tells no family. Stops as DetectFamily does, and at a certificate refused.
Detection DetectHttpsFamily(Fetcher& fetcher, const std::string& modem_host, Deadline deadline,
                            const std::string& pinned_certificate,
                            const std::vector<Family>& families);
