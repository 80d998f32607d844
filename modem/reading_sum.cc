#include "modem/reading_sum.h"

#include <cmath>

namespace {

// The smallest magnitude that rounds to infinity as a float (round to nearest
// even): halfway between FLT_MAX = 2^128 - 2^104 and 2^128.
constexpr Extended kFloatOverflowThreshold = 0x1p128L - 0x1p103L;

// Rounds to 32 bits. An x87 build may keep a float in an 80-bit register,
// unrounded, for as long as it likes; a trip through memory always rounds.
Reading RoundToReading(Extended value) {
  volatile Reading rounded = static_cast<Reading>(value);
  return rounded;
}

}  // namespace

bool AddToReadingSum(Reading& sum, Extended value) {
  const Extended new_sum = static_cast<Extended>(sum) + value;
  if (!(std::fabs(new_sum) < kFloatOverflowThreshold)) return false;
  sum = RoundToReading(new_sum);
  return true;
}

void AverageReadingSum(Reading& sum, std::int32_t count) {
  if (count > 0) sum = RoundToReading(static_cast<Extended>(sum) / count);
}
