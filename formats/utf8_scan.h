// Walking text from outside as UTF-8: where each well-formed sequence ends,
// and which of them are control characters a terminal acts on.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 sequence at |at| in |text|, or 0 with
// |ill_formed| set to how many bytes one replacement stands for (the longest
// start of a sequence, as Unicode recommends).
std::size_t WellFormedLength(std::string_view text, std::size_t at, std::size_t& ill_formed);

// The C1 control characters U+0080 to U+009F as UTF-8 (C2 80 to C2 9F):
// some terminals act on them as on ESC sequences (U+009B starts one).
// Returns the code point, or 0 when |sequence| is not one.
unsigned char C1Control(std::string_view sequence);
