// -JSON: one JSON object on one line.
#pragma once

#include <string>

#include "report/run_record.h"

std::string JsonReport(const RunRecord& record);
