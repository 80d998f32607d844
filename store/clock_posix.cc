#include <time.h>

#include "store/clock.h"

SystemTime CurrentSystemTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm broken_down{};
  if (gmtime_r(&seconds, &broken_down) == nullptr) {
    // Only a clock set beyond the year range of tm gets here.
    return SystemTime{1970, 1, 1, 0, 0, 0, 0};
  }
  return SystemTime{broken_down.tm_year + 1900,
                    broken_down.tm_mon + 1,
                    broken_down.tm_mday,
                    broken_down.tm_hour,
                    broken_down.tm_min,
                    broken_down.tm_sec,
                    static_cast<int>(now.tv_nsec / 1000000)};
}
