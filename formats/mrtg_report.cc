#include "formats/mrtg_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The report's constants are single-precision like the readings; the
// arithmetic on them is not.
constexpr float kScale = 1000.0f;
constexpr float kTxGate = 10.0f;
constexpr float kRxOffset = 20.0f;

// "%.0f" keeps this many significant digits before it rounds to a whole
// number; from 10^kSignificantDigits on it switches to exponent form.
constexpr int kSignificantDigits = 18;

// A magnitude to kSignificantDigits decimal digits: d1.d2...d18 x
// 10^exponent, with d1 != 0 unless the magnitude is zero.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

DecimalDigits ToDecimalDigits(Extended magnitude) {
  // "%.17Le" rounds correctly to 18 significant digits; the digits and the
  // exponent are picked out by hand so a locale's decimal point cannot
  // matter.
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", kSignificantDigits - 1, magnitude);
  DecimalDigits result;
  const char* p = text;
  for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
    if (*p >= '0' && *p <= '9') result.digits += *p;
  }
  if (*p != '\0') result.exponent = std::atoi(p + 1);
  return result;
}

// Adds one to the whole number in |digits|.
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

std::string ExponentForm(const DecimalDigits& decimal) {
  std::string fraction = decimal.digits.substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text(1, decimal.digits[0]);
  if (!fraction.empty()) text += "." + fraction;
  return text + "E" + std::to_string(decimal.exponent);
}

// Rounds on the decimal digits, halves away from zero: the binary value
// below them no longer counts.
std::string FixedForm(const DecimalDigits& decimal) {
  const int whole_digits = decimal.exponent + 1;
  std::string whole = whole_digits > 0 ? decimal.digits.substr(0, whole_digits) : "";
  const int first_fraction_digit = whole_digits;
  if (first_fraction_digit >= 0 && first_fraction_digit < static_cast<int>(decimal.digits.size()) &&
      decimal.digits[first_fraction_digit] >= '5') {
    Increment(whole);
  }
  return whole;
}

}  // namespace

std::string FormatWhole(Extended value) {
  if (std::isnan(value)) return "NAN";
  const bool negative = std::signbit(value);
  if (std::isinf(value)) return negative ? "-INF" : "INF";

  const DecimalDigits decimal = ToDecimalDigits(std::fabs(value));
  std::string text =
      decimal.exponent >= kSignificantDigits ? ExponentForm(decimal) : FixedForm(decimal);
  if (text.empty() || text.find_first_not_of('0') == std::string::npos) return "0";
  return negative ? "-" + text : text;
}

std::vector<std::string> MrtgReport(MrtgMode mode, Reading tx, Reading rx, Reading mer) {
  const Extended scale = kScale;
  if (mode == MrtgMode::kSnr) return {FormatWhole(mer * scale), "0", "0", "0"};
  const std::string level =
      tx > kTxGate ? FormatWhole((Extended{rx} + Extended{kRxOffset}) * scale) : "0";
  return {level, FormatWhole(tx * scale), "0", "0"};
}
