// Time and float helpers of the store.
#pragma once

// A point in time as days since 1899-12-30 00:00, the fraction being the time
// of day; always UTC here.
using DateTime = double;

// True when the 11 exponent bits are all ones and the fraction is not zero.
// Infinities are not NaN.
bool IsNaN(double value);

// A broken-down UTC time as the system clock gives it.
struct SystemTime {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hour;
  int minute;
  int second;
  int millisecond;
};

// Whole days from 1899-12-30 to the date plus the time of day in
// milliseconds / 86 400 000, rounded to a double.
DateTime DateTimeFromSystemTime(const SystemTime& time);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime NowUTC() = 0;
};

// Reads the system clock anew on every call.
class SystemClock : public Clock {
 public:
  DateTime NowUTC() override;
};
