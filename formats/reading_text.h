// The number a person reads for each of the three readings, in -CHECK,
// -JSON, -PROMETHEUS and -VERBOSE. The MRTG reports print the 32-bit reading
// instead, whatever this says.
#pragma once

#include <string>

#include "run/run_record.h"

// A reading from the page is the mean of its cells as a person computes it
// (8 cells summing to 24 give 3, not the 32-bit 2.9999998); a stored reading
// is the 32-bit value it was kept as. Shortest decimal, never an exponent.
std::string ReadingText(const ReadingRecord& reading);

// ReadingText read back: the number the thresholds judge, so that the state
// agrees with anyone judging the printed value.
double ReadingNumber(const ReadingRecord& reading);
