#include "store/utils.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "store/clock.h"

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8,
              "stored values are IEEE-754 binary64");

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86400000;
// Days from 1899-12-30 (day 0 of DateTime) to 1970-01-01.
constexpr std::int64_t kDaysFrom1899To1970 = 25569;

// Days from 1970-01-01 to the given proleptic Gregorian date, exact for any
// year an int holds (the civil-from-days inverse; eras of 400 years).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;  // [0, 399]
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // [0, 146096]
  return era * 146097 + day_of_era - 719468;
}

// |numerator| / |denominator| rounded once to the nearest double, ties to
// even, for quotients below 2^53. Long division keeps it exact on every FPU
// (x87 double arithmetic would round twice).
double RoundedQuotient(std::uint64_t numerator, std::uint64_t denominator) {
  if (numerator == 0) return 0.0;
  std::uint64_t mantissa = numerator / denominator;
  std::uint64_t remainder = numerator % denominator;
  int fraction_bits = 0;
  // Both stay below 2^53 and 2 * denominator, so nothing overflows.
  while (mantissa < (std::uint64_t{1} << 52)) {
    remainder *= 2;
    mantissa *= 2;
    if (remainder >= denominator) {
      remainder -= denominator;
      mantissa += 1;
    }
    ++fraction_bits;
  }
  remainder *= 2;
  const bool half_or_more = remainder >= denominator;
  if (half_or_more) remainder -= denominator;
  const bool more_than_half = half_or_more && remainder != 0;
  if (more_than_half || (half_or_more && (mantissa & 1) != 0)) ++mantissa;
  // Halving is exact this far above the subnormals; unlike ldexp it needs no
  // math library.
  double value = static_cast<double>(mantissa);
  for (int i = 0; i < fraction_bits; ++i) value *= 0.5;
  return value;
}

}  // namespace

bool IsNaN(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  return exponent == 0x7FF && fraction != 0;
}

DateTime DateTimeFromSystemTime(const SystemTime& time) {
  const std::int64_t days =
      DaysFromCivil(time.year, static_cast<unsigned>(time.month), static_cast<unsigned>(time.day)) +
      kDaysFrom1899To1970;
  const std::int64_t time_of_day = std::int64_t{time.hour} * 3600000 +
                                   std::int64_t{time.minute} * 60000 +
                                   std::int64_t{time.second} * 1000 + time.millisecond;
  // The whole value as one fraction, so it is rounded to a double only once.
  // Clock years (1 to 9999) keep it far inside 64 bits.
  const std::int64_t total = days * kMillisecondsPerDay + time_of_day;
  if (total < 0) {
    return -RoundedQuotient(static_cast<std::uint64_t>(-total), kMillisecondsPerDay);
  }
  return RoundedQuotient(static_cast<std::uint64_t>(total), kMillisecondsPerDay);
}

DateTime SystemClock::NowUTC() { return DateTimeFromSystemTime(CurrentSystemTime()); }
