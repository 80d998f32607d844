#include "app/process_start.h"

// A native start-up takes milliseconds, well inside the run's reserve.
Deadline ProcessStartTime() {
  static const Deadline start = std::chrono::steady_clock::now();
  return start;
}
