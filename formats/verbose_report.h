// -VERBOSE: what the run did, a line per step, for standard error.
#pragma once

#include <string>
#include <vector>

#include "run/run_record.h"

std::vector<std::string> VerboseLines(const RunRecord& record);
