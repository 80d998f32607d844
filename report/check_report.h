// -CHECK: a monitoring plugin's status line, performance data and exit code.
#pragma once

#include <string>
#include <vector>

#include "report/command_line.h"
#include "report/run_record.h"

// Plugin exit codes, which are the state.
constexpr int kCheckOk = 0;
constexpr int kCheckWarning = 1;
constexpr int kCheckCritical = 2;
constexpr int kCheckUnknown = 3;

// A range in the plugin guidelines' syntax: [@]start:end, "~" for minus
// infinity, an empty end for plus infinity, a bare N for 0:N.
struct AlertRange {
  double start = 0;
  double end = 0;
  // '@': alert inside [start, end] instead of outside it.
  bool alert_inside = false;
  // As written, for the performance data.
  std::string text;
};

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

// The defaults, changed by the threshold parameters present. False, with
// |error| saying which parameter and why, when one cannot be read.
bool ParseCheckThresholds(const Parameters& parameters, CheckThresholds& thresholds,
                          std::string& error);

struct CheckOutcome {
  std::vector<std::string> lines;
  int exit_code = kCheckUnknown;
};

CheckOutcome CheckReport(const RunRecord& record, const CheckThresholds& thresholds);

// The status line for the probe's own trouble: "MODEM UNKNOWN - " + |why|.
std::string CheckUnknownLine(const std::string& why);
