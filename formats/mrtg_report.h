// MRTG: the four lines an external program gives the grapher.
#pragma once

#include <string>
#include <vector>

#include "modem/types.h"

// Formats |value| as "%.0f" does: 18 significant digits, then rounded to a
// whole number, halves away from zero; never "-0"; exponent form from 1e18;
// "INF" for infinity.
std::string FormatWhole(Extended value);

// -SNR graphs the MER; -LEVELS the receive and the transmit level.
enum class MrtgMode { kSnr, kLevels };

// The four lines, without line ends.
std::vector<std::string> MrtgReport(MrtgMode mode, Reading tx, Reading rx, Reading mer);
