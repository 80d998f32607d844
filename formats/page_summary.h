// What a run has of one page's readings taken together, for the formats that
// report per page: where they came from and how old they are.
#pragma once

#include <optional>

#include "run/run_record.h"

struct PageSummary {
  // kStored when the bridge put a stored reading in, else kPage when the page
  // gave any of its readings, else kNone.
  ReadingSource source = ReadingSource::kNone;
  // The oldest of its readings: 0 when read this run, the time since the page
  // was last read when stored; none without readings, or when a stored
  // reading's age cannot be told.
  std::optional<double> age_seconds;
};

PageSummary SummarizeUpstream(const RunRecord& record);
PageSummary SummarizeDownstream(const RunRecord& record);
