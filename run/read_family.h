// Reading the status pages of a known family: fetching them (with the login
// when the family asks for one), telling them from pages that are not its,
// and reading their channels and averages.
#pragma once

#include <string>
#include <vector>

#include "modem/families/channel_averages.h"
#include "modem/families/family.h"
#include "modem/fetch.h"
#include "run/detect_family.h"

struct FamilyReading {
  enum class Outcome {
    kRead,          // its pages, read
    kNoResponse,    // no response came
    kLoginRefused,  // 401 with Basic: the credentials sent, or none given
    kNotItsPage,    // 404, or a page its fingerprint does not accept
    kUnreadable,    // its page, but an error status or tables it cannot read
  };
  Outcome outcome = Outcome::kNoResponse;
  // The data page (the first when there are more) as fetched: its URL and
  // what the fetch saw, whether fetched here or before.
  std::string url;
  FetchResult fetch;
  // Credentials went with the request.
  bool sent_login = false;
  // When read.
  FamilyPages channels;
  ChannelAverages averages;
  // Every page this reading fetched, so that a detection that follows does
  // not fetch them again.
  std::vector<FetchedPage> fetched;
};

// Reads |family|'s pages on |modem_host|. A page in |seen| (fetched without
// credentials, by detection) is used as it is, unless it asked for the login
// that |login| (null: none given) brings. A family that asks for a login
// gets |login| with every request; no other family ever does.
FamilyReading ReadFamily(Fetcher& fetcher, const std::string& modem_host, const Family& family,
                         const BasicLogin* login, Deadline deadline,
                         const std::vector<FetchedPage>& seen);
