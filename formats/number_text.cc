#include "formats/number_text.h"

#include <charconv>
#include <cmath>

namespace {

template <typename T>
std::string Shortest(T value) {
  char text[64];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::string ShortestDecimal(Reading value) {
  // No reading is ever -0: the sign would mean nothing.
  if (value == 0) return "0";
  return Shortest(value);
}

std::string SecondsText(double seconds) {
  const double milliseconds = std::round(seconds * 1000);
  if (milliseconds == 0) return "0";
  return Shortest(milliseconds / 1000);
}
