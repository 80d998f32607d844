// -PROMETHEUS: the text exposition format, version 0.0.4, for node_exporter's
// textfile collector or any scraper.
#pragma once

#include <string>
#include <vector>

#include "run/run_record.h"

// The lines of the exposition, each to be ended by LF. Every metric family
// has its HELP and TYPE lines in every run, so the set of families never
// changes; a reading the run lacks has no sample, rather than a 0 that would
// read as a real level.
std::vector<std::string> PrometheusReport(const RunRecord& record);
