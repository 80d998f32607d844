// -PROMETHEUS: the text exposition format, version 0.0.4.
#pragma once

#include <string>
#include <vector>

#include "report/run_record.h"

// The lines of the exposition, each to be ended by LF.
std::vector<std::string> PrometheusReport(const RunRecord& record);
