#include "formats/page_summary.h"

#include <algorithm>
#include <initializer_list>

namespace {

PageSummary Summarize(const PageRecord& page,
                      std::initializer_list<const ReadingRecord*> readings) {
  PageSummary summary;
  for (const ReadingRecord* reading : readings) {
    if (reading->source == ReadingSource::kStored) {
      summary.source = ReadingSource::kStored;
    } else if (reading->source == ReadingSource::kPage && summary.source == ReadingSource::kNone) {
      summary.source = ReadingSource::kPage;
    }
    // Only a stored reading has an age; readings taken this run have none.
    summary.age_seconds = std::max(summary.age_seconds, ReadingAge(*reading, page));
  }
  return summary;
}

}  // namespace

PageSummary SummarizeUpstream(const RunRecord& record) {
  return Summarize(record.upstream, {&record.tx});
}

PageSummary SummarizeDownstream(const RunRecord& record) {
  return Summarize(record.downstream, {&record.rx, &record.mer});
}
