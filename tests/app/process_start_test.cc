#include "app/process_start.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ProcessStartTimeTest, IsInThePastAndStaysPut) {
  const Deadline start = ProcessStartTime();
  const Deadline now = std::chrono::steady_clock::now();
  EXPECT_LE(start, now);
  // This test program started moments ago, even under a slow emulator.
  EXPECT_LT(now - start, std::chrono::minutes(5));
  EXPECT_EQ(ProcessStartTime(), start);
}

}  // namespace
