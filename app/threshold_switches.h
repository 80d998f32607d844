// The threshold parameters of -CHECK: -TXWARN=range and the like.
#pragma once

#include <string>
#include <string_view>

#include "app/command_line.h"
#include "formats/check_report.h"

// The defaults, changed by the threshold parameters present (-TXWARN=range,
// /rxcrit=range and the like; the last of a name wins). False, with |error|
// saying which parameter and why, when one cannot be read: a bad range, a
// threshold name without "=range", or a switch with '=' that names no
// threshold.
bool ParseCheckThresholds(const Parameters& parameters, CheckThresholds& thresholds,
                          std::string& error);

// True when |name| (without prefix or "=range") names a threshold, in any
// case.
bool IsThresholdName(std::string_view name);
