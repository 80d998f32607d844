#include "run/run_record.h"

std::string PageError(const PageRecord& page) {
  if (page.read) return std::string();
  if (!page.fetch.responded) {
    return "no response: " +
           (page.fetch.error.empty() ? std::string("unknown error") : page.fetch.error);
  }
  std::string text = "no readings in the page (HTTP " + std::to_string(page.fetch.http_status);
  if (!page.fetch.error.empty()) text += ", " + page.fetch.error;
  return text + ")";
}

double ReadingAge(const ReadingRecord& reading, const PageRecord& page) {
  if (reading.source != ReadingSource::kStored) return 0;
  // A stored time ahead of the clock says nothing of the age.
  return page.bridge.age_seconds > 0 ? page.bridge.age_seconds : 0;
}
