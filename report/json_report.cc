#include "report/json_report.h"

// Placeholder until the JSON output lands.
std::string JsonReport(const RunRecord&) { return "{}"; }
