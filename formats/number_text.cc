#include "formats/number_text.h"

#include <charconv>
#include <cmath>

namespace {

// Room for the longest: a double near its maximum has 309 digits before the
// point, the smallest one 1074 after it.
template <typename T>
std::string Shortest(T value) {
  char text[1100];
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

// No reading is ever -0: the sign would mean nothing.
template <typename T>
std::string ShortestOrZero(T value) {
  if (value == 0) return "0";
  return Shortest(value);
}

}  // namespace

std::string ShortestDecimal(Reading value) { return ShortestOrZero(value); }

std::string ShortestDecimal(double value) { return ShortestOrZero(value); }

std::string PlainDecimal(double value) { return Shortest(value); }

std::optional<std::string> OptionalText(const std::optional<Reading>& value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return ShortestDecimal(*value);
}

std::optional<std::string> OptionalText(const std::optional<std::uint64_t>& value) {
  if (!value) return std::nullopt;
  return std::to_string(*value);
}

std::string SecondsText(double seconds) {
  const double milliseconds = std::round(seconds * 1000);
  if (milliseconds == 0) return "0";
  return Shortest(milliseconds / 1000);
}
