// The system clock (clock_gettime on POSIX, GetSystemTime on Windows).
#pragma once

#include "store/utils.h"

// The current UTC time to the millisecond.
SystemTime CurrentSystemTime();
