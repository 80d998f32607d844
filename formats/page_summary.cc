/*
 * Folds one page's readings into a PageSummary. SummarizeUpstream passes TX and
 * SummarizeDownstream passes RX and MER; Summarize keeps the stronger source and the largest age.
 */
#include "formats/page_summary.h"

#include <initializer_list>

namespace {

PageSummary Summarize(const PageRecord& page,
                      std::initializer_list<const ReadingRecord*> readings) {
  PageSummary summary;
  bool age_unknown = false;
  for (const ReadingRecord* reading : readings) {
    if (reading->source == ReadingSource::kNone) continue;
    if (reading->source == ReadingSource::kStored) {
      summary.source = ReadingSource::kStored;
    } else if (summary.source == ReadingSource::kNone) {
      summary.source = ReadingSource::kPage;
    }
    const std::optional<double> age = ReadingAge(*reading, page);
    if (!age) age_unknown = true;
    if (age && (!summary.age_seconds || *age > *summary.age_seconds)) summary.age_seconds = age;
  }
  // One reading whose age ReadingAge cannot give makes the page's age unknown, even when another
  // reading's age was known.
  if (age_unknown) summary.age_seconds.reset();
  return summary;
}

}  // namespace

PageSummary SummarizeUpstream(const RunRecord& record) {
  return Summarize(record.upstream, {&record.tx});
}

PageSummary SummarizeDownstream(const RunRecord& record) {
  return Summarize(record.downstream, {&record.rx, &record.mer});
}
