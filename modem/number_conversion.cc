#include "modem/number_conversion.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Exponent digits are read only while the exponent so far is below this.
constexpr int kExponentReadLimit = 500;

// Up to 19 digits always fit the 64-bit mantissa exactly.
constexpr std::size_t kMaxExactDigits = 19;
// 10^27 = 2^27 * 5^27 and 5^27 < 2^64, so powers up to here are exact too.
constexpr int kMaxExactPowerOfTen = 27;

// Decimal exponents (of the leading digit) beyond which the value surely
// overflows or surely rounds to zero; extended covers about 1e-4951..1e4932.
constexpr long long kSurelyOverflows = 4940;
constexpr long long kSurelyZero = -4970;

struct ExactPowersOfTen {
  Extended value[kMaxExactPowerOfTen + 1];
  constexpr ExactPowersOfTen() : value() {
    value[0] = 1;
    for (int i = 1; i <= kMaxExactPowerOfTen; ++i) value[i] = value[i - 1] * 10;
  }
};

constexpr ExactPowersOfTen kPowersOfTen;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a number on both sides of its separator, read as one run.
class DigitRun {
 public:
  DigitRun(std::string_view integer, std::string_view fraction)
      : integer_(integer), fraction_(fraction) {}
  std::size_t size() const { return integer_.size() + fraction_.size(); }
  char at(std::size_t i) const {
    return i < integer_.size() ? integer_[i] : fraction_[i - integer_.size()];
  }

 private:
  std::string_view integer_;
  std::string_view fraction_;
};

// The value of digits[first..last] * 10^|exponent|, rounded once to extended.
// False on overflow.
bool FormValue(const DigitRun& digits, std::size_t first, std::size_t last, long long exponent,
               Extended& value) {
  const std::size_t count = last - first + 1;
  const long long leading_exponent = exponent + static_cast<long long>(count) - 1;
  if (leading_exponent > kSurelyOverflows) return false;
  if (leading_exponent < kSurelyZero) {
    value = 0;
    return true;
  }

  // Fast path: an exact integer and an exact power of ten give one rounding.
  if (count <= kMaxExactDigits && exponent >= -kMaxExactPowerOfTen &&
      exponent <= kMaxExactPowerOfTen) {
    std::uint64_t integer = 0;
    for (std::size_t i = first; i <= last; ++i) {
      integer = integer * 10 + static_cast<unsigned>(digits.at(i) - '0');
    }
    const Extended exact = static_cast<Extended>(integer);
    value = exponent >= 0 ? exact * kPowersOfTen.value[exponent]
                          : exact / kPowersOfTen.value[-exponent];
    return true;
  }

  // No decimal point in this text, so the C library's locale cannot matter.
  std::string normalised;
  normalised.reserve(count + 24);
  for (std::size_t i = first; i <= last; ++i) normalised += digits.at(i);
  normalised += 'e';
  normalised += std::to_string(exponent);
  const Extended result = std::strtold(normalised.c_str(), nullptr);
  if (std::isinf(result)) return false;
  value = result;  // an underflow leaves a tiny value or zero
  return true;
}

}  // namespace

bool TextToExtended(std::string_view text, char decimal_separator, Extended& value) {
  const std::size_t end_of_text = text.find('\0');
  if (end_of_text != std::string_view::npos) text = text.substr(0, end_of_text);

  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size && text[i] == ' ') ++i;

  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  const std::size_t integer_begin = i;
  while (i < size && IsDigit(text[i])) ++i;
  std::string_view integer = text.substr(integer_begin, i - integer_begin);

  bool has_separator = false;
  std::string_view fraction;
  if (i < size && (text[i] == '.' || text[i] == decimal_separator)) {
    has_separator = true;
    const std::size_t fraction_begin = ++i;
    while (i < size && IsDigit(text[i])) ++i;
    fraction = text.substr(fraction_begin, i - fraction_begin);
  }
  // A lone separator is a number (0); a lone sign or nothing is not.
  if (integer.empty() && !has_separator) return false;

  long long exponent = 0;
  if (i < size && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
      negative_exponent = text[i] == '-';
      ++i;
    }
    while (i < size && IsDigit(text[i]) && exponent < kExponentReadLimit) {
      exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negative_exponent) exponent = -exponent;
  }

  while (i < size && text[i] == ' ') ++i;
  if (i != size) return false;

  // Only the significant digits go further: leading zeros are dropped and
  // trailing ones folded into the exponent, so the common short numbers take
  // the exact path.
  const DigitRun digits(integer, fraction);
  std::size_t first = 0;
  while (first < digits.size() && digits.at(first) == '0') ++first;
  if (first == digits.size()) {
    value = negative ? -Extended(0) : Extended(0);
    return true;
  }
  std::size_t last = digits.size() - 1;
  while (digits.at(last) == '0') --last;
  exponent +=
      static_cast<long long>(digits.size() - 1 - last) - static_cast<long long>(fraction.size());

  Extended magnitude;
  if (!FormValue(digits, first, last, exponent, magnitude)) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}
