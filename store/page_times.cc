#include "store/page_times.h"

#include "store/bridge.h"

namespace {

// Saved, so that it is taken once: a page that keeps failing must not be
// renewed by the other page's later successes.
void FallBack(TRegistryDateTime& time, DateTime fallback) {
  time.Value = fallback;
  time.Save();
}

}  // namespace

StoredAge AgeOf(DateTime stored, DateTime now) {
  StoredAge age;
  if (stored == 0) return age;
  const double seconds = static_cast<double>((Extended{now} - stored) * kSecondsPerDay);
  if (seconds < -kClockBehindToleranceSeconds) {
    age.state = StoredAge::State::kClockBehind;
    return age;
  }
  age.state = StoredAge::State::kKnown;
  age.seconds = seconds > 0 ? seconds : 0;
  return age;
}

PageTimes::PageTimes(Registry& registry, Clock& clock, DateTime last_report)
    : clock_(clock),
      upstream_(registry, "LastUpstreamPage", 0),
      downstream_(registry, "LastDownstreamPage", 0) {
  FallBackTo(last_report);
}

PageTimes::PageTimes(ModemKey& key, Clock& clock, DateTime last_report)
    : clock_(clock),
      upstream_(key, "LastUpstreamPage", 0),
      downstream_(key, "LastDownstreamPage", 0) {
  FallBackTo(last_report);
}

void PageTimes::FallBackTo(DateTime last_report) {
  // Either time present means they are kept, and a missing one was never
  // read with readings.
  if (upstream_.Loaded || downstream_.Loaded || last_report == 0) return;
  FallBack(upstream_, last_report);
  FallBack(downstream_, last_report);
}

StoredAge PageTimes::After(bool read, TRegistryDateTime& time) {
  const DateTime now = clock_.NowUTC();
  if (!read) return AgeOf(time.Value, now);
  time.Value = now;
  time.Save();
  return StoredAge{StoredAge::State::kKnown, 0};
}
