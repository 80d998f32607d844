// What a run has of one page's readings taken together, for the formats that
// report per page: where they came from and how old they are.
#pragma once

#include "run/run_record.h"

struct PageSummary {
  // kStored when the bridge put a stored reading in, else kPage when the page
  // gave any of its readings, else kNone.
  ReadingSource source = ReadingSource::kNone;
  // 0 when read this run, the stored readings' age when bridged.
  double age_seconds = 0;
};

PageSummary SummarizeUpstream(const RunRecord& record);
PageSummary SummarizeDownstream(const RunRecord& record);
