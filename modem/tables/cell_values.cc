/*
 * Turns single table cells into counters, frequencies, levels, lock states and text. Every parser
 * trims spaces first. ReadDigits is the overflow-checked decimal reader that counters and
 * frequencies share. ReadingValue goes through AddToReadingSum, so a cell's level gets the same
 * 32-bit rounding and range as the averages. The numeric parsers reject no-value markers because
 * they need digits, not by calling IsNoValue.
 */
#include "modem/tables/cell_values.h"

#include <algorithm>
#include <limits>

#include "modem/ascii_text.h"
#include "modem/number_conversion.h"
#include "modem/reading_sum.h"

namespace {

constexpr std::uint64_t kMaxCounter = std::numeric_limits<std::uint64_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Reads the leading digits of |text| into |value|; false when there are
// none or they pass 64 bits.
bool ReadDigits(std::string_view& text, std::uint64_t& value, std::size_t& digits) {
  value = 0;
  digits = 0;
  while (!text.empty() && IsDigit(text.front())) {
    const unsigned digit = text.front() - '0';
    // value * 10 + digit fits exactly when value <= (max - digit) / 10: with value
    // 1844674407370955161, digit 5 gives max itself and digit 6 is refused.
    if (value > (kMaxCounter - digit) / 10) return false;
    value = value * 10 + digit;
    ++digits;
    text.remove_prefix(1);
  }
  return digits > 0;
}

struct FrequencyUnit {
  std::string_view name;
  std::uint64_t hertz;
};

constexpr FrequencyUnit kFrequencyUnits[] = {
    {"hz", kHertz}, {"khz", kKilohertz}, {"mhz", kMegahertz}, {"ghz", 1000 * kMegahertz}};

}  // namespace

bool IsNoValue(std::string_view text) {
  // all_of holds on an empty range, so an empty or all-space cell is no value.
  text = TrimSpaces(text);
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '-'; }) ||
         EqualsIgnoringAsciiCase(text, "unknown") || EqualsIgnoringAsciiCase(text, "n/a");
}

std::optional<std::uint64_t> CounterValue(std::string_view text) {
  text = TrimSpaces(text);
  std::uint64_t value = 0;
  std::size_t digits = 0;
  // Anything after the digits, such as a unit or a fraction, makes no counter; a leading sign
  // leaves no digits.
  if (!ReadDigits(text, value, digits) || !text.empty()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ChannelIdValue(std::string_view text) {
  const std::optional<std::uint64_t> id = CounterValue(text);
  // An absent id compares unequal to 0 and is returned as it is, still empty.
  if (id == 0u) return std::nullopt;
  return id;
}

std::optional<std::uint64_t> FrequencyHz(std::string_view text, std::uint64_t bare_unit_hz) {
  text = TrimSpaces(text);
  std::uint64_t whole = 0;
  std::size_t digits = 0;
  // A whole part is required: ".5 MHz" is no value.
  if (!ReadDigits(text, whole, digits)) return std::nullopt;
  std::uint64_t fraction = 0;
  std::size_t fraction_digits = 0;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    // Digits past a Hz are not kept; 19 always fit.
    std::string_view fraction_text = text.substr(0, std::min<std::size_t>(text.size(), 19));
    const std::size_t before = fraction_text.size();
    ReadDigits(fraction_text, fraction, fraction_digits);
    text.remove_prefix(before - fraction_text.size());
    while (!text.empty() && IsDigit(text.front())) text.remove_prefix(1);
  }
  const std::string_view unit = TrimSpaces(text);
  // An unknown unit leaves 0 and so gives no value; the search ignores case.
  std::uint64_t unit_hz = unit.empty() ? bare_unit_hz : 0;
  for (const FrequencyUnit& known : kFrequencyUnits) {
    if (EqualsIgnoringAsciiCase(unit, known.name)) unit_hz = known.hertz;
  }
  if (unit_hz == 0 || whole > kMaxCounter / unit_hz) return std::nullopt;
  std::uint64_t hertz = whole * unit_hz;
  // The fraction in Hz: fraction * unit / 10^digits, rounded; the unit is
  // at most 10^9 and the fraction below 10^19, so work digit by digit.
  Extended fraction_hz = static_cast<Extended>(fraction) * unit_hz;
  for (std::size_t k = 0; k < fraction_digits; ++k) fraction_hz /= 10;
  // Adding 0.5 before truncating rounds halves up; the value is never negative.
  const auto rounded = static_cast<std::uint64_t>(fraction_hz + Extended{0.5});
  if (rounded > kMaxCounter - hertz) return std::nullopt;
  hertz += rounded;
  if (hertz == 0) return std::nullopt;
  return hertz;
}

std::optional<Reading> ReadingValue(std::string_view text) {
  text = TrimSpaces(text);
  // The number runs to the first letter; the rest is its unit.
  const std::size_t unit_start =
      std::find_if(text.begin(), text.end(),
                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }) -
      text.begin();
  // "-4.1 dBmV" splits into "-4.1" and "dBmV"; "-inf" leaves "-", which does not end in a digit.
  const std::string_view number = TrimSpaces(text.substr(0, unit_start));
  const std::string_view unit = text.substr(unit_start);
  if (number.empty() || !IsDigit(number.back())) return std::nullopt;
  // Only units starting with "db", in any case, pass, so "MHz" is refused.
  if (!unit.empty() && !StartsWithIgnoringCase(unit, "db")) return std::nullopt;
  Extended value = 0;
  if (!TextToExtended(number, '.', value)) return std::nullopt;
  Reading reading = 0;
  // Adding to 0 rounds to 32 bits and refuses what would overflow a float.
  if (!AddToReadingSum(reading, value)) return std::nullopt;
  return reading;
}

std::optional<bool> LockValue(std::string_view text) {
  if (IsNoValue(text)) return std::nullopt;
  return EqualsIgnoringAsciiCase(TrimSpaces(text), "locked");
}

std::optional<std::string> TextValue(std::string_view text) {
  if (IsNoValue(text)) return std::nullopt;
  return std::string(TrimSpaces(text));
}
