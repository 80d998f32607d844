// -CHECK: a monitoring plugin's status line, performance data and exit code.
#pragma once

#include <string>
#include <vector>

#include "formats/alert_range.h"
#include "run/run_record.h"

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
  // On the averages, on every upstream channel (TX) and on every locked
  // downstream channel (RX, MER).
  ReadingThresholds tx;
  ReadingThresholds rx;
  ReadingThresholds mer;
  // On growth in the window: uncorrectable codewords (Post RS) per
  // minute, summed over the downstream channels; T3 and T4 timeouts, summed
  // over the upstream channels.
  ReadingThresholds uncorrectable;
  ReadingThresholds t3;
  ReadingThresholds t4;
  // The growth judged is that of the last so many minutes.
  int window_minutes = kDefaultWindowMinutes;
};

// Commonly cited DOCSIS 3.0 figures: TX 35:51 / 30:54 dBmV, RX -7:7 /
// -15:15 dBmV, MER 33: / 30: dB; uncorrectable codewords 10 / 100 a minute;
// any T3 timeout warns, any T4 timeout (the modem re-initialised) is
// critical.
CheckThresholds DefaultCheckThresholds();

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
