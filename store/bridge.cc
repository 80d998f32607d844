#include "store/bridge.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// A stored value can replace a reading only if a 32-bit float holds it.
// Values the bridge saved always do; one beyond the float range (or an
// infinity) can only come from an edited store, and narrowing it would give
// an infinite or undefined reading, so it is not usable and the run keeps
// the reading it holds, as for a stale store.
bool SubstituteStored(double stored, Reading& reading) {
  if (!(std::fabs(stored) <= std::numeric_limits<Reading>::max())) return false;
  reading = static_cast<Reading>(stored);
  return true;
}

// A page's readings saved: the values that could not be written.
BridgeDecision SaveOutcome(std::initializer_list<const TRegistryDouble*> saved) {
  BridgeDecision decision;
  for (const TRegistryDouble* value : saved) {
    if (!value->Saved) decision.failed_saves.push_back(value->ValueName);
  }
  return decision;
}

}  // namespace

Bridge::Bridge(Registry& registry, Clock& clock)
    : registry_(registry),
      clock_(clock),
      LastRX(registry, "LastRX", 0),
      LastMER(registry, "LastMER", 0),
      LastTX(registry, "LastTX", 0),
      LastReport(registry, "LastReport", 0),
      loaded_last_report_(LastReport.Value) {}

Bridge::Bridge(ModemKey& key, Clock& clock)
    : registry_(key.registry()),
      clock_(clock),
      LastRX(key, "LastRX", 0),
      LastMER(key, "LastMER", 0),
      LastTX(key, "LastTX", 0),
      LastReport(key, "LastReport", 0),
      loaded_last_report_(LastReport.Value) {}

BridgeDecision Bridge::AfterUpstream(bool outcome, Reading& tx) {
  if (outcome) {
    LastTX.Value = tx;
    LastTX.Save();
    LastReport.Value = clock_.NowUTC();
    LastReport.Save();
    return SaveOutcome({&LastTX, &LastReport});
  }
  BridgeDecision decision = TestFreshness();
  if (decision.fresh) decision.replaced[0] = SubstituteStored(LastTX.Value, tx);
  decision.held[0] = LastTX.Loaded;
  return decision;
}

BridgeDecision Bridge::AfterDownstream(bool outcome, Reading& rx, Reading& mer) {
  if (outcome) {
    LastRX.Value = rx;
    LastMER.Value = mer;
    LastRX.Save();
    LastMER.Save();
    LastReport.Value = clock_.NowUTC();
    LastReport.Save();
    return SaveOutcome({&LastRX, &LastMER, &LastReport});
  }
  BridgeDecision decision = TestFreshness();
  if (decision.fresh) {
    decision.replaced[0] = SubstituteStored(LastRX.Value, rx);
    decision.replaced[1] = SubstituteStored(LastMER.Value, mer);
  }
  decision.held[0] = LastRX.Loaded;
  decision.held[1] = LastMER.Loaded;
  return decision;
}

std::string Bridge::StoreLocation() const {
  return registry_.Location(LastReport.RootKey, LastReport.KeyPath);
}

BridgeDecision Bridge::TestFreshness() {
  // A LastReport in the future gives a negative age and counts as fresh.
  const Extended now = clock_.NowUTC();
  BridgeDecision decision;
  decision.fresh = now - LastReport.Value < FreshnessWindow;
  decision.anything_stored = loaded_last_report_ != 0;
  decision.age_seconds = static_cast<double>((now - loaded_last_report_) * kSecondsPerDay);
  return decision;
}
