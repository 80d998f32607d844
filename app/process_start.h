// When this process began, on the clock the page deadlines use: the caller
// that started us counts its timeout from then, not from main().
#pragma once

#include "modem/fetch.h"

// No later than now. POSIX: the time of the first call, a few milliseconds
// after exec. Windows: the process's creation time, so the time a slow loader
// (or wine) spends before main() counts against the budget too, up to 2 s: a
// wall-clock step cannot move it further.
Deadline ProcessStartTime();
