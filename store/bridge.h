// Keeps the last good readings and reports them when a page fails shortly after.
#pragma once

#include <string>
#include <vector>

#include "modem/types.h"
#include "store/modem_key.h"
#include "store/registry_variables.h"
#include "store/utils.h"

// 11 minutes as a day fraction.
constexpr Extended FreshnessWindow = 11.0L / 1440.0L;
// Ages are told in seconds.
constexpr Extended kSecondsPerDay = 86400;

// What the bridge did after a page that could not be read.
struct BridgeDecision {
  // The last good reading was young enough to stand in.
  bool fresh = false;
  // Readings were ever stored: without, a stand-in is only the default 0.
  bool anything_stored = false;
  // Seconds from the last good page read before this run to now (negative
  // when the stored time is ahead of the clock). The store keeps one time
  // for both pages, so this is how old the stored readings are at least: a
  // good upstream page renews the time for the downstream page's readings
  // too, in this run and earlier ones.
  double age_seconds = 0;
  // Per reading of the page (TX; or RX then MER): replaced by its stored value.
  bool replaced[2] = {false, false};
  // Per reading: the store held a value for it; a replacement without one is
  // only the default 0.
  bool held[2] = {false, false};
  // After a page that was read: the values that could not be written.
  std::vector<std::string> failed_saves;
};

class Bridge {
 public:
  // Point A: creates and loads LastRX, LastMER, LastTX, LastReport, under
  // the program's key, or (the run's) those of one modem.
  Bridge(Registry& registry, Clock& clock);
  Bridge(ModemKey& key, Clock& clock);

  // Point B, after the upstream page.
  BridgeDecision AfterUpstream(bool outcome, Reading& tx);
  // Point C, after the downstream page.
  BridgeDecision AfterDownstream(bool outcome, Reading& rx, Reading& mer);

  // Where the four values live, for people.
  std::string StoreLocation() const;

  // LastReport as loaded at point A.
  DateTime LoadedLastReport() const { return loaded_last_report_; }

 private:
  // The fresh test, with the age it was made on.
  BridgeDecision TestFreshness();

  Registry& registry_;
  Clock& clock_;
  TRegistryDouble LastRX;
  TRegistryDouble LastMER;
  TRegistryDouble LastTX;
  TRegistryDateTime LastReport;
  // LastReport as loaded, before this run renews it.
  const DateTime loaded_last_report_;
};
