// The four report lines.
#pragma once

#include <string>
#include <vector>

#include "modem/types.h"
#include "report/command_line.h"

enum class ReportMode { kNone, kSnr, kLevels };

// SNR wins when both switches are given.
ReportMode ChooseReportMode(const Parameters& parameters);

// Formats |value| as "%.0f" does: 18 significant digits, then rounded to a
// whole number, halves away from zero; never "-0"; exponent form from 1e18;
// "INF" for infinity.
std::string FormatWhole(Extended value);

// The lines of the report for |mode| (none for kNone), without line ends.
std::vector<std::string> ReportLines(ReportMode mode, Reading tx, Reading rx, Reading mer);
