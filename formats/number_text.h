// Numbers as text for the machine-read formats: never regional, never longer
// than needed.
#pragma once

#include <string>

#include "modem/types.h"

// The shortest decimal that reads back to the same 32-bit float: 38.6, not
// 38.599998.
std::string ShortestDecimal(Reading value);

// Seconds to the millisecond, as short as that allows: 300, 12.5, 0.004.
std::string SecondsText(double seconds);
