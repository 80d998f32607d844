#include "run/run_budget.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::chrono::milliseconds kLongestReserve{1000};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseRunBudget(const char* text, std::chrono::milliseconds& budget) {
  if (text == nullptr || !IsDigit(*text)) return false;
  const char* p = text;
  // Whole seconds, held at one past the limit so no digit count overflows.
  const std::int64_t past_limit = kLongestRunBudget.count() + 1;
  std::int64_t seconds = 0;
  for (; IsDigit(*p); ++p) seconds = std::min(seconds * 10 + (*p - '0'), past_limit);
  // Then thousandths; any nonzero digit past them rounds up.
  std::int64_t thousandths = 0;
  bool finer = false;
  if (*p == '.') {
    ++p;
    if (!IsDigit(*p)) return false;
    std::int64_t scale = 100;
    for (; IsDigit(*p); ++p) {
      if (scale > 0) {
        thousandths += (*p - '0') * scale;
        scale /= 10;
      } else if (*p != '0') {
        finer = true;
      }
    }
  }
  if (*p != '\0') return false;
  const std::int64_t milliseconds = seconds * 1000 + thousandths + (finer ? 1 : 0);
  if (milliseconds <= 0 || milliseconds > std::chrono::milliseconds(kLongestRunBudget).count()) {
    return false;
  }
  budget = std::chrono::milliseconds(milliseconds);
  return true;
}

PageDeadlines SplitRunBudget(Deadline started, Deadline now, std::chrono::milliseconds budget) {
  const std::chrono::milliseconds reserve = std::min(budget / 10, kLongestReserve);
  const Deadline window_end = started + (budget - reserve);
  // A start-up that ate the whole window leaves both pages no time at all.
  const Deadline window_start = std::min(now, window_end);
  return {window_start + (window_end - window_start) / 2, window_end};
}
