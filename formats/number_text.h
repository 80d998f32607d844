// Numbers as text for the machine-read formats: never regional, never longer
// than needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "modem/types.h"

// The shortest decimal that reads back to the same 32-bit float: 38.6, not
// 38.599998; never an exponent (0.000000003973643, not 3.973643e-09), which
// not every reader of performance data or metrics takes.
std::string ShortestDecimal(Reading value);
// The same for a double, such as the mean of a reading's cells.
std::string ShortestDecimal(double value);

// The shortest decimal of a double, -0 left as it is.
std::string PlainDecimal(double value);

// A value the page may not hold, as text: none when it does not, nor for a
// reading that is not finite (no format can write one).
std::optional<std::string> OptionalText(const std::optional<Reading>& value);
std::optional<std::string> OptionalText(const std::optional<std::uint64_t>& value);

// Seconds to the millisecond, as short as that allows: 300, 12.5, 0.004.
std::string SecondsText(double seconds);
