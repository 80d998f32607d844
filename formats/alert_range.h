// Alert ranges in the monitoring plugins' threshold syntax.
#pragma once

#include <string>
#include <string_view>

// [@]start:end with both ends inclusive. "~" as start is minus infinity, an
// empty end plus infinity, an empty start 0, and a bare N means 0:N.
struct AlertRange {
  double start = 0;
  double end = 0;
  // '@': alert inside [start, end] instead of outside it.
  bool alert_inside = false;
};

// Reads |text| into |range|. False, with |why| for people, when it is not a
// range: empty, not in the syntax, a number out of the double range, or a
// start above the end.
bool ParseAlertRange(std::string_view text, AlertRange& range, std::string& why);

// Whether |value| sets off the alert of |range|.
bool RangeAlerts(const AlertRange& range, double value);

// The range written back in its shortest form, for performance data and
// messages: "35:51", "33:", "~:54", "7" for 0:7, "@10:20".
std::string RangeText(const AlertRange& range);

// Which way a value set off |range|, as a person says it: "above 7" (0:7 or
// ~:7), "below 33" (33:), "outside 30:54", "inside 10:20" (@10:20).
std::string BreachText(const AlertRange& range);
