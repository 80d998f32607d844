// The four report lines.
#pragma once

#include <string>
#include <vector>

#include "modem/types.h"
#include "report/switches.h"

// Formats |value| as "%.0f" does: 18 significant digits, then rounded to a
// whole number, halves away from zero; never "-0"; exponent form from 1e18;
// "INF" for infinity.
std::string FormatWhole(Extended value);

// The lines of the four-line report for kSnr and kLevels (none for any other
// mode), without line ends.
std::vector<std::string> ReportLines(ReportMode mode, Reading tx, Reading rx, Reading mer);
