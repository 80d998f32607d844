// How long a run may take, and how that time is shared between the pages.
#pragma once

#include <chrono>

#include "modem/fetch.h"

// Graphers and monitors kill a probe after about ten seconds.
constexpr std::chrono::seconds kDefaultRunBudget{10};
// The most MODEMPROBE_TIMEOUT may ask for.
constexpr std::chrono::seconds kLongestRunBudget{600};
// Environment variable that sets the whole run's budget in seconds.
constexpr char kRunBudgetVariable[] = "MODEMPROBE_TIMEOUT";

// Reads a budget in seconds: digits, optionally a '.' and more digits (never
// a comma, whatever the locale), more than 0 and at most 600. A fraction
// finer than a millisecond is rounded up, so any value above 0 gives at
// least 1 ms. Signs, exponents, spaces, "nan", "inf" and the empty text are
// refused. Returns false, leaving |budget| alone, on a refused value.
bool ParseRunBudget(const char* text, std::chrono::milliseconds& budget);

// The moments each page is given up at.
struct PageDeadlines {
  Deadline upstream;
  Deadline downstream;
};

// Shares a run's |budget|, counted from |started| (when the process began),
// between the pages, once start-up is over at |now|. A reserve at the end,
// a tenth of the budget and at most a second, is kept for saving, reporting
// and exiting; the rest from |now| on is the fetch window. The upstream page
// is given up halfway through the window, so a silent one leaves the
// downstream page at least the other half; the downstream page may take
// whatever is left up to the window's end.
PageDeadlines SplitRunBudget(Deadline started, Deadline now, std::chrono::milliseconds budget);
