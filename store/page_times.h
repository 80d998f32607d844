// When each status page was last read with readings. The bridge keeps one
// time for both pages, which a good upstream page renews for the downstream
// readings too; these say how old each page's stored readings really are.
#pragma once

#include "store/modem_key.h"
#include "store/registry_variables.h"
#include "store/utils.h"

// A stored time more than this far ahead of the clock means the clock was
// set back (a board without a real-time clock, say): no age can be told.
constexpr double kClockBehindToleranceSeconds = 60;

// How old a page's stored readings are.
struct StoredAge {
  enum class State {
    kNothingStored,  // the page was never read with readings
    kKnown,
    kClockBehind,  // the stored time lies ahead of the clock
  };
  State state = State::kNothingStored;
  // kKnown only: seconds since the page was last read; never negative.
  double seconds = 0;
};

// The age of readings stored at |stored| (0: never), seen at |now|.
StoredAge AgeOf(DateTime stored, DateTime now);

class PageTimes {
 public:
  // Loads both times. A store written before they were kept (neither is
  // there, but the bridge's |last_report| is) takes that as each page's time,
  // once: the latest either page can have been read.
  PageTimes(Registry& registry, Clock& clock, DateTime last_report);
  // The same, one modem's (see ModemKey).
  PageTimes(ModemKey& key, Clock& clock, DateTime last_report);

  // After a page: renews its time when it was read with readings; else gives
  // how old its stored readings are.
  StoredAge AfterUpstream(bool read) { return After(read, upstream_); }
  StoredAge AfterDownstream(bool read) { return After(read, downstream_); }

 private:
  StoredAge After(bool read, TRegistryDateTime& time);
  void FallBackTo(DateTime last_report);

  Clock& clock_;
  TRegistryDateTime upstream_;
  TRegistryDateTime downstream_;
};
