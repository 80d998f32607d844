// The system clock in UTC.
#include <windows.h>

#include "store/clock.h"

// GetSystemTime gives UTC, and its fields pass straight into SystemTime, milliseconds included.
SystemTime CurrentSystemTime() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return SystemTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                    now.wMinute, now.wSecond, now.wMilliseconds};
}
