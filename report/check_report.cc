/*
 * Threshold parsing succeeds with the defaults whatever the parameters are, and the report is one
 * line from CheckUnknownLine with exit code kCheckUnknown.
 */
#include "report/check_report.h"

// Placeholder until the plugin output lands.
CheckThresholds DefaultCheckThresholds() { return {}; }

bool ParseCheckThresholds(const Parameters&, CheckThresholds& thresholds, std::string&) {
  thresholds = DefaultCheckThresholds();
  return true;
}

CheckOutcome CheckReport(const RunRecord&, const CheckThresholds&) {
  return {{CheckUnknownLine("not built yet")}, kCheckUnknown};
}

std::string CheckUnknownLine(const std::string& why) { return "MODEM UNKNOWN - " + why; }
