// -JSON: one JSON object on one line, for scripts and home automation.
#pragma once

#include <string>

#include "run/run_record.h"

// {"upstream": {"read", "source", "age_seconds", "tx_dbmv", "error"},
//  "downstream": {... "rx_dbmv", "mer_db", ...}}, without spaces. A reading
// the run lacks is null, as is the age of a page with no readings and the
// error of a page that was read.
std::string JsonReport(const RunRecord& record);
