// Keeps the last good readings and reports them when a page fails shortly after.
#pragma once

#include "modem/types.h"
#include "store/registry_variables.h"
#include "store/utils.h"

// 11 minutes as a day fraction.
constexpr Extended FreshnessWindow = 11.0L / 1440.0L;

class Bridge {
 public:
  // Point A: creates and loads LastRX, LastMER, LastTX, LastReport.
  Bridge(Registry& registry, Clock& clock);

  // Point B, after the upstream page.
  void AfterUpstream(bool outcome, Reading& tx);
  // Point C, after the downstream page.
  void AfterDownstream(bool outcome, Reading& rx, Reading& mer);

 private:
  bool IsFresh();

  Clock& clock_;
  TRegistryDouble LastRX;
  TRegistryDouble LastMER;
  TRegistryDouble LastTX;
  TRegistryDateTime LastReport;
};
