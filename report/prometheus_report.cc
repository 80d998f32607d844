#include "report/prometheus_report.h"

// Placeholder until the exposition lands.
std::vector<std::string> PrometheusReport(const RunRecord&) { return {}; }
