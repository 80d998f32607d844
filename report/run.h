// One run: both pages, the bridge, the report.
#pragma once

#include <string>

#include "modem/fetch.h"
#include "modem/types.h"
#include "report/command_line.h"
#include "report/report_writer.h"
#include "store/registry.h"
#include "store/utils.h"

struct RunContext {
  Fetcher& fetcher;
  Registry& registry;
  Clock& clock;
  std::string modem_host;  // host or host:port
  char decimal_separator;
};

struct Readings {
  Reading tx = 0;
  Reading rx = 0;
  Reading mer = 0;
};

// Reads both pages with the bridge at points A, B and C.
Readings ReadModem(const RunContext& context);

// ReadModem, then the report chosen by |parameters|. False when the output
// failed.
bool RunReport(const RunContext& context, const Parameters& parameters, ReportWriter& out);
