#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "app/process_start.h"

namespace {

// A creation time further back than this is not believed (a clock set back
// since, or a system that reports nonsense): the budget then counts from now.
constexpr std::chrono::minutes kLongestStartUp{1};

std::int64_t Ticks(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

Deadline FindProcessStart() {
  const Deadline now = std::chrono::steady_clock::now();
  FILETIME created;
  FILETIME exited;
  FILETIME kernel;
  FILETIME user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return now;
  FILETIME system_now;
  GetSystemTimeAsFileTime(&system_now);
  // FILETIME counts 100 ns ticks.
  const std::chrono::nanoseconds age((Ticks(system_now) - Ticks(created)) * 100);
  if (age < std::chrono::nanoseconds::zero() || age > kLongestStartUp) return now;
  return now - std::chrono::duration_cast<Deadline::duration>(age);
}

}  // namespace

Deadline ProcessStartTime() {
  static const Deadline start = FindProcessStart();
  return start;
}
