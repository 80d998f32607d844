// -CHECK: a monitoring plugin's status line, performance data and exit code.
#pragma once

#include <string>
#include <vector>

#include "report/alert_range.h"
#include "report/command_line.h"
#include "report/run_record.h"

// Plugin exit codes, which are the state.
constexpr int kCheckOk = 0;
constexpr int kCheckWarning = 1;
constexpr int kCheckCritical = 2;
constexpr int kCheckUnknown = 3;

struct ReadingThresholds {
  AlertRange warning;
  AlertRange critical;
};

struct CheckThresholds {
  ReadingThresholds tx;
  ReadingThresholds rx;
  ReadingThresholds mer;
};

// Commonly cited DOCSIS 3.0 figures: TX 35:51 / 30:54 dBmV, RX -7:7 /
// -15:15 dBmV, MER 33: / 30: dB.
CheckThresholds DefaultCheckThresholds();

// The defaults, changed by the threshold parameters present (-TXWARN=range,
// /rxcrit=range and the like; the last of a name wins). False, with |error|
// saying which parameter and why, when one cannot be read: a bad range, a
// threshold name without "=range", or a switch with '=' that names no
// threshold.
bool ParseCheckThresholds(const Parameters& parameters, CheckThresholds& thresholds,
                          std::string& error);

// kCheckCritical when the critical range alerts on |value|, else
// kCheckWarning when the warning range does, else kCheckOk.
int ReadingState(double value, const ReadingThresholds& thresholds);

struct CheckOutcome {
  std::vector<std::string> lines;
  int exit_code = kCheckUnknown;
};

CheckOutcome CheckReport(const RunRecord& record, const CheckThresholds& thresholds);

// The status line for the probe's own trouble: "MODEM UNKNOWN - " + |why|.
std::string CheckUnknownLine(const std::string& why);
