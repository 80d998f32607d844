// Decimal text to number, as the platform's conversion of cell text does.
#pragma once

#include <string_view>

#include "modem/types.h"

// Converts ANSI |text|: spaces (0x20), optional sign, digits with an optional
// |decimal_separator| part, optional exponent (E or e, sign, digits read while
// below 500), spaces. Anything else, overflow or an invalid operation fails
// and leaves |value| untouched. Text after a 00 byte is ignored.
bool TextToExtended(std::string_view text, char decimal_separator, Extended& value);
