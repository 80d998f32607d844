// Types shared by the fetch, the decoding, the readers and the report.
#pragma once

#include <string_view>
#include <vector>

#include "modem/text_lines.h"

// Every step the readings take at more than 32 bits goes through this type:
// the x87 80-bit format (64-bit mantissa) on GCC for x86 and x86_64,
// including mingw-w64. Keep extended-precision arithmetic behind this alias.
using Extended = long double;

// A measurement as the run holds it: TX and RX in dBmV, MER in dB.
using Reading = float;

// The raw body of one response.
using ByteBuffer = std::vector<unsigned char>;

// |body|'s bytes as text, for readers that take a string_view.
inline std::string_view BodyView(const ByteBuffer& body) {
  return {reinterpret_cast<const char*>(body.data()), body.size()};
}
