// The arithmetic of every average the probe reports: a 32-bit running sum
// taken one cell at a time in extended precision, then divided.
#pragma once

#include <cstdint>

#include "modem/types.h"

// Adds |value| to |sum| in extended precision and rounds the result to 32
// bits. A sum that would leave the 32-bit range is refused: false, and |sum|
// keeps its old value.
bool AddToReadingSum(Reading& sum, Extended value);

// Closing a block: its reading becomes the average of the |count| cells taken
// (left as it is when none was).
void AverageReadingSum(Reading& sum, std::int32_t count);
