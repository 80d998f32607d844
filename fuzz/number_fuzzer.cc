// Cell text through the decimal conversion, with the separators users have
// (a point, a comma) and with any byte as the separator.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "modem/number_conversion.h"
#include "modem/types.h"

namespace {

constexpr Extended kUntouched = -12345.678L;

bool IsNumberCharacter(char c, char decimal_separator) {
  return (c >= '0' && c <= '9') || c == ' ' || c == '+' || c == '-' || c == 'e' || c == 'E' ||
         c == '.' || c == decimal_separator;
}

// What the C library makes of an accepted text, its separator (regional or
// point) written as a point: an independent, correctly rounded reading of the
// same digits. Spaces go;
// a lone separator (no digits at all) reads as 0.
Extended LibraryValue(std::string_view text, char decimal_separator) {
  std::string normalised;
  bool has_digit = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c == decimal_separator) c = '.';
    has_digit = has_digit || (c >= '0' && c <= '9');
    normalised += c;
  }
  const bool negative = !normalised.empty() && normalised[0] == '-';
  if (!has_digit) return negative ? -0.0L : 0.0L;
  return std::strtold(normalised.c_str(), nullptr);
}

// Returns whether |text| converted, after checking what must hold either way.
bool CheckConversion(std::string_view text, char decimal_separator, Extended& value) {
  value = kUntouched;
  const bool converted = TextToExtended(text, decimal_separator, value);
  if (!converted) {
    FUZZ_CHECK(value == kUntouched);
    return false;
  }
  // Overflow fails, so an accepted text is always a finite number.
  FUZZ_CHECK(std::isfinite(value));
  const std::string_view before_end = text.substr(0, text.find('\0'));
  for (char c : before_end) FUZZ_CHECK(IsNumberCharacter(c, decimal_separator));
  return true;
}

void CheckWithSeparator(std::string_view text, char decimal_separator) {
  Extended value;
  if (!CheckConversion(text, decimal_separator, value)) return;
  const std::string_view before_end = text.substr(0, text.find('\0'));
  FUZZ_CHECK(value == LibraryValue(before_end, decimal_separator));

  // Only the text before a 00 byte counts.
  Extended truncated;
  FUZZ_CHECK(CheckConversion(before_end, decimal_separator, truncated));
  FUZZ_CHECK(truncated == value);

  // A minus sign in front of an unsigned number negates it exactly.
  const std::size_t first = before_end.find_first_not_of(' ');
  if (first != std::string_view::npos && before_end[first] != '+' && before_end[first] != '-') {
    std::string negated(before_end);
    negated.insert(first, 1, '-');
    Extended negative;
    FUZZ_CHECK(CheckConversion(negated, decimal_separator, negative));
    FUZZ_CHECK(negative == -value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckWithSeparator(text, '.');
  CheckWithSeparator(text, ',');

  // The point is read whatever the regional separator: without a comma in
  // the text, a comma locale reads it as a point locale does.
  if (text.find(',') == std::string_view::npos) {
    Extended with_point;
    Extended with_comma;
    const bool point = CheckConversion(text, '.', with_point);
    const bool comma = CheckConversion(text, ',', with_comma);
    FUZZ_CHECK(point == comma);
    if (point) FUZZ_CHECK(with_point == with_comma);
  }

  // Any byte may come out of the regional settings as the separator.
  if (size > 0) {
    Extended value;
    CheckConversion(text.substr(1), static_cast<char>(data[0]), value);
  }
  return 0;
}
