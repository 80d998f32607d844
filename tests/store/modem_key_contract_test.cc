// Two modems sharing one store, in the platform's real store: each keeps
// its own readings, history, family and certificate pin.
#include <cstdint>
#include <memory>
#include <string>

#include "store/bridge.h"
#include "store/certificate_pin.h"
#include "store/counter_history.h"
#include "store/modem_key.h"
#include "store/registry_variables.h"
#include "store/remembered_family.h"
#include "tests/store/fake_store.h"
#include "tests/store/registry_contract.h"

namespace {

struct ModemValues {
  std::string modem;
  Reading tx, rx, mer;
  std::string family;
  std::string fingerprint;
  std::uint64_t t4_timeouts;
};

// One good run of |values.modem|: both pages read, a family and a pin kept,
// and the upstream counters sampled.
void GoodRun(Registry& registry, Clock& clock, const ModemValues& values) {
  ModemKey key(registry, values.modem);
  Bridge bridge(key, clock);
  Reading tx = values.tx, rx = values.rx, mer = values.mer;
  bridge.AfterUpstream(true, tx);
  bridge.AfterDownstream(true, rx, mer);
  RememberFamily(key, values.family);
  ASSERT_TRUE(PinCertificate(key, values.fingerprint));
  TRegistryHistory history(key, "UpstreamHistory");
  history.Value.modem = values.modem;
  history.Value.start = clock.NowUTC();
  ChannelSample sample;
  sample.channel = {1, 36000000};
  sample.counters.t4_timeouts = values.t4_timeouts;
  history.Value.last_sample = {sample};
  history.Save();
  ASSERT_TRUE(history.Saved);
}

TEST_P(RegistryContractTest, TwoModemsInOneStoreKeepTheirOwnValues) {
  ScopedStoreLocation location;
  StoreCompany = store_->company();
  StoreRoot = root();
  StoreBaseName = "probe";
  const std::string program = CompanyPath() + "\\probe";
  const DateTime now = 46000.5;
  FakeClock clock(now);

  const ModemValues modems[] = {
      {"127.0.0.1:8080", 41.5f, -3.0f, 38.5f, "mb8611", std::string(64, 'a'), 7},
      {"127.0.0.1:8081", 47.0f, 2.5f, 36.0f, "cm600", std::string(64, 'b'), 0},
      {"Modem-B.lan:80", 44.0f, 1.0f, 35.0f, "tc4400", std::string(64, 'c'), 3},
  };
  for (const ModemValues& values : modems) GoodRun(registry(), clock, values);

  // The first modem keeps the program's key; the others have their own.
  EXPECT_EQ(MarkedModem(registry(), root(), program), modems[0].modem);
  EXPECT_EQ(MarkedModem(registry(), root(), program + "\\Modems\\127.0.0.1:8081"), modems[1].modem);
  EXPECT_EQ(MarkedModem(registry(), root(), program + "\\Modems\\_4Dodem-_42.lan:80"),
            modems[2].modem);

  for (const ModemValues& values : modems) {
    SCOPED_TRACE(values.modem);
    ModemKey key(registry(), values.modem);
    // Both pages fail: the bridge stands in with this modem's readings.
    Bridge bridge(key, clock);
    Reading tx = 0, rx = 0, mer = 0;
    bridge.AfterUpstream(false, tx);
    bridge.AfterDownstream(false, rx, mer);
    EXPECT_EQ(tx, values.tx);
    EXPECT_EQ(rx, values.rx);
    EXPECT_EQ(mer, values.mer);
    EXPECT_EQ(RecallRemembered(key).family, values.family);
    EXPECT_EQ(RecallCertificate(key), values.fingerprint);
    TRegistryHistory history(key, "UpstreamHistory");
    EXPECT_EQ(history.Value.modem, values.modem);
    ASSERT_EQ(history.Value.last_sample.size(), 1u);
    EXPECT_EQ(history.Value.last_sample[0].counters.t4_timeouts, values.t4_timeouts);
  }

  // A modem never seen has nothing to bridge with, and reading creates nothing.
  ModemKey unseen(registry(), "127.0.0.1:9090");
  Bridge bridge(unseen, clock);
  Reading tx = 0;
  const BridgeDecision decision = bridge.AfterUpstream(false, tx);
  EXPECT_FALSE(decision.anything_stored);
  EXPECT_EQ(tx, 0);
  EXPECT_EQ(RecallCertificate(unseen), "");
  EXPECT_EQ(registry().OpenForRead(root(), program + "\\Modems\\127.0.0.1:9090"), nullptr);
}

}  // namespace
