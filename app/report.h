// The report the command line asks for, rendered from the run's record.
#pragma once

#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/switches.h"
#include "formats/check_report.h"
#include "run/run_record.h"

struct Report {
  std::vector<std::string> lines;
  // The four-line report ends its lines with CR LF, the others with LF.
  std::string_view line_end;
  int exit_code = 0;
};

Report RenderReport(ReportMode mode, const CheckThresholds& thresholds, const RunRecord& record);

// Writes the lines of |report| to |sink| (null: there is no standard output).
// False when the output failed.
bool WriteReport(const Report& report, OutputSink* sink);
