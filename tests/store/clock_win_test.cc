// The system clock's fields land where DateTime expects them.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "store/clock.h"
#include "store/utils.h"

namespace {

// 1970-01-01 as a DateTime.
constexpr double kUnixEpoch = 25569;

TEST(ClockWinTest, AgreesWithTheCRuntimeClock) {
  // time() truncates to whole seconds while the system time carries milliseconds, so the upper
  // bound adds a second; seconds over 86400 give days past the Unix epoch, the day count DateTime
  // uses.
  const double before = kUnixEpoch + static_cast<double>(std::time(nullptr)) / 86400;
  const SystemTime now = CurrentSystemTime();
  const double after = kUnixEpoch + static_cast<double>(std::time(nullptr) + 1) / 86400;

  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_LT(now.hour, 24);
  EXPECT_LT(now.millisecond, 1000);
  const double stamp = DateTimeFromSystemTime(now);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
}

}  // namespace
