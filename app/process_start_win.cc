#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "app/process_start.h"

namespace {

// Windows records a process's creation on the system clock alone
// (GetProcessTimes, and NtQueryInformationProcess beneath it); the interrupt
// time (QueryUnbiasedInterruptTime, QueryInterruptTime) cannot be moved, but
// can only be read now, and no documented call tells the creation on it. So
// the start-up's length is read on the system clock, where a step of the
// clock since our creation adds to it or takes from it, and is believed only
// up to this: a step forward then takes at most this much off the budget; a
// step back makes the start-up look shorter (at the least 0, the budget then
// counting from now), which adds no more than its true length. Start-ups take
// milliseconds natively and about a tenth of a second under emulation.
constexpr std::chrono::seconds kLongestStartUp{2};

// FILETIME counts 100 ns ticks.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10 * 1000 * 1000>>;

Ticks Since1601(const FILETIME& time) {
  return Ticks(static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                         time.dwLowDateTime));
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
  const Ticks age = std::clamp(Since1601(system_now) - Since1601(created), Ticks::zero(),
                               std::chrono::duration_cast<Ticks>(kLongestStartUp));
  return now - std::chrono::duration_cast<Deadline::duration>(age);
}

}  // namespace

Deadline ProcessStartTime() {
  static const Deadline start = FindProcessStart();
  return start;
}
