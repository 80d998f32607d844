// What -CHECK finds channel by channel: levels out of range, unlocked
// channels, and the error counters' growth since the previous run.
#pragma once

#include <string>
#include <vector>

#include "formats/check_report.h"
#include "run/run_record.h"

struct HealthFinding {
  int state = kCheckOk;
  // For the status line, naming the channel where there is one.
  std::string text;
};

struct LineHealth {
  // The worst first; notes that change no state (a restart) come last.
  std::vector<HealthFinding> findings;
  // Performance data: the counters summed over the channels (unit c), and
  // the rate of uncorrectable codewords when it could be told.
  std::vector<std::string> performance;
};

LineHealth CheckLineHealth(const RunRecord& record, const CheckThresholds& thresholds);

// A channel's 32-bit value as the status text prints it, so that the state
// agrees with anyone judging the printed value: 33.1 is what a MER of 33.1 dB
// shows, though its float lies just below.
double PrintedValue(Reading value);

// The note on a value out of its range: which threshold, and which way.
std::string RangeNote(int state, const ReadingThresholds& thresholds);
