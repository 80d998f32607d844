#include "formats/alert_range.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "formats/number_text.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the digits at |at|; true when there was one at least.
bool SkipDigits(std::string_view text, std::size_t& at) {
  const std::size_t first = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at > first;
}

// A plain decimal: optional sign, digits with an optional fraction, an
// optional exponent with 'e' or 'E', as the plugin libraries read them. from_chars takes no '+'
// and, in general format, "inf" and "nan" too, so the text is checked first.
bool IsDecimal(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  bool digits = SkipDigits(text, at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits = SkipDigits(text, at) || digits;
  }
  if (!digits) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!SkipDigits(text, at)) return false;
  }
  return at == text.size();
}

enum class NumberResult { kOk, kNotANumber, kOutOfRange };

NumberResult ReadNumber(std::string_view text, double& value) {
  if (!IsDecimal(text)) return NumberResult::kNotANumber;
  if (text[0] == '+') text.remove_prefix(1);
  const std::from_chars_result result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) return NumberResult::kOutOfRange;
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return NumberResult::kNotANumber;
  }
  // -0 and 0 are the same end; only one of them is ever written back.
  value += 0.0;
  return NumberResult::kOk;
}

constexpr char kSyntax[] = "not a range ([@]start:end, ~ for minus infinity, no end for infinity)";

}  // namespace

bool ParseAlertRange(std::string_view text, AlertRange& range, std::string& why) {
  if (text.empty()) {
    why = "empty range";
    return false;
  }
  AlertRange parsed;
  std::string_view rest = text;
  if (rest[0] == '@') {
    parsed.alert_inside = true;
    rest.remove_prefix(1);
  }

  std::string_view start_text;
  std::string_view end_text = rest;
  const std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    start_text = rest.substr(0, colon);
    end_text = rest.substr(colon + 1);
    // ":" alone names no end at all.
    if (start_text.empty() && end_text.empty()) {
      why = kSyntax;
      return false;
    }
  }

  NumberResult start_result = NumberResult::kOk;
  if (start_text == "~") {
    parsed.start = -kInfinity;
  } else if (!start_text.empty()) {
    start_result = ReadNumber(start_text, parsed.start);
  }
  NumberResult end_result = NumberResult::kOk;
  if (colon != std::string_view::npos && end_text.empty()) {
    parsed.end = kInfinity;
  } else {
    end_result = ReadNumber(end_text, parsed.end);
  }

  if (start_result == NumberResult::kNotANumber || end_result == NumberResult::kNotANumber) {
    why = kSyntax;
    return false;
  }
  if (start_result == NumberResult::kOutOfRange || end_result == NumberResult::kOutOfRange) {
    why = "a number beyond what a double holds";
    return false;
  }
  if (parsed.start > parsed.end) {
    why = "the start is above the end";
    return false;
  }
  range = parsed;
  return true;
}

bool RangeAlerts(const AlertRange& range, double value) {
  const bool inside = range.start <= value && value <= range.end;
  return inside == range.alert_inside;
}

std::string RangeText(const AlertRange& range) {
  std::string text = range.alert_inside ? "@" : "";
  if (range.start == -kInfinity) {
    text += "~:";
  } else if (range.start != 0 || range.end == kInfinity) {
    // 0 as the start goes without saying, unless nothing would be left.
    text += PlainDecimal(range.start) + ":";
  }
  if (range.end != kInfinity) text += PlainDecimal(range.end);
  return text;
}

std::string BreachText(const AlertRange& range) {
  AlertRange bounds = range;
  bounds.alert_inside = false;
  if (range.alert_inside) return "inside " + RangeText(bounds);
  // Counts and rates are never below 0: a range from 0 alerts above its end.
  const bool open_below = range.start == -kInfinity || range.start == 0;
  if (open_below && range.end != kInfinity) return "above " + PlainDecimal(range.end);
  if (range.start != -kInfinity && range.end == kInfinity) {
    return "below " + PlainDecimal(range.start);
  }
  return "outside " + RangeText(bounds);
}
