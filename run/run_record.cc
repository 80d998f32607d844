/*
 * Turns a page's record into the text people read about why it was not read, and gives a reading's
 * age in seconds by where the run took it from.
 */
#include "run/run_record.h"

std::string PageError(const PageRecord& page) {
  if (page.read) return std::string();
  // A refused login is reported ahead of the fetch, whatever the fetch did.
  if (page.login_refused) return LoginProblem(page);
  if (!page.fetch.responded) {
    return "no response: " +
           (page.fetch.error.empty() ? std::string("unknown error") : page.fetch.error);
  }
  // Gives e.g. "no readings in the page (HTTP 200)", with the client's error after a comma when
  // there is one.
  std::string text = std::string(page.not_its_page ? "not the modem's status page (HTTP "
                                                   : "no readings in the page (HTTP ") +
                     std::to_string(page.fetch.http_status);
  if (!page.fetch.error.empty()) text += ", " + page.fetch.error;
  return text + ")";
}

std::optional<double> ReadingAge(const ReadingRecord& reading, const PageRecord& page) {
  switch (reading.source) {
    case ReadingSource::kPage:
      return 0.0;
    case ReadingSource::kStored:
      // A stored reading whose age is not known falls through to none.
      if (page.stored_age.state == StoredAge::State::kKnown) return page.stored_age.seconds;
      break;
    case ReadingSource::kNone:
      break;
  }
  return std::nullopt;
}
