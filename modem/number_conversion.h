// Decimal text to number: the cells of the modem's status pages.
#pragma once

#include <string_view>

#include "modem/types.h"

// Converts ANSI |text|: spaces (0x20), optional sign, digits with an optional
// fraction, optional exponent (E or e, sign, digits read while below 500),
// spaces. The fraction follows one separator: a point, or the user's
// |decimal_separator|; the modem writes points whatever the reader's regional
// settings are. Anything else, overflow or an invalid operation fails and
// leaves |value| untouched. Text after a 00 byte is ignored.
bool TextToExtended(std::string_view text, char decimal_separator, Extended& value);
