/*
 * Tests which store key a ModemKey picks for a modem, using a FakeRegistry. It picks the program's
 * key when that key is unmarked, already marked as this modem's, or holds older values that name
 * no other modem. Otherwise it picks a key of its own under Modems. Each case plants an older
 * store and checks the choice. It then checks that a failed run bridges with the planted reading
 * and writes nothing, and that the first write marks the chosen key. Further tests cover two
 * modems claiming a new store at once, and pins kept apart per modem.
 */
#include "store/modem_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/bridge.h"
#include "store/certificate_pin.h"
#include "store/counter_history.h"
#include "store/remembered_family.h"
#include "tests/store/fake_store.h"

namespace {

constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;
constexpr char kProgram[] = "\\Software\\Velmarin\\probe";
const std::string kModem = "127.0.0.1:8080";
const std::string kOther = "192.168.100.1";
// The key kModem gets when the program's key belongs to another modem.
const std::string kOwnKey = std::string(kProgram) + "\\Modems\\127.0.0.1:8080";
constexpr DateTime kNow = 46000.5;

class ModemKeyTest : public testing::Test {
 public:
  // A store written before values carried their modem: readings and
  // whatever |plant| adds.
  void PlantOldStore() {
    // Put writes straight into the fake's maps and is not logged. registry_.calls therefore shows
    // only what ModemKey and the bridge did.
    registry_.PutDouble(kUser, kProgram, "LastTX", 41.5);
    registry_.PutDouble(kUser, kProgram, "LastReport", kNow);
  }
  // The same mark that a ModemKey's first write leaves, as the check with MarkedModem after
  // RememberFamily shows.
  void PlantMark(const std::string& modem) {
    registry_.Put(kUser, kProgram, kModemAddressValueName,
                  {FakeRegistry::Type::kBinary, EncodeModemAddress(modem)});
  }

 protected:
  // A run of kModem whose upstream page fails: what the bridge stood in with.
  Reading FailedRun() {
    FakeClock clock(kNow);
    ModemKey key(registry_, kModem);
    Bridge bridge(key, clock);
    Reading tx = 0;
    bridge.AfterUpstream(false, tx);
    return tx;
  }

  // Declared before registry_, so the store location is set before any key is decided and restored
  // only after the fixture is torn down.
  ProbeStoreLocation location_;

 public:
  // Public so the case lambdas, which receive the fixture by reference, can plant values directly.
  FakeRegistry registry_;
};

TEST_F(ModemKeyTest, WhichKeyAModemUses) {
  struct Case {
    const char* name;
    // Captureless lambdas convert to this plain function pointer.
    void (*plant)(ModemKeyTest&);
    bool own_key;
    Reading bridged;  // what an old store's TX bridges with
  };
  const Case cases[] = {
      {"a new store: the first modem takes the program's key", [](ModemKeyTest&) {}, false, 0},
      {"the program's key marked as this modem's",
       [](ModemKeyTest& t) {
         t.PlantOldStore();
         t.PlantMark(kModem);
       },
       false, 41.5f},
      {"marked as another modem's",
       [](ModemKeyTest& t) {
         t.PlantOldStore();
         t.PlantMark(kOther);
       },
       true, 0},
      {"an old store that names no modem: this one takes it over",
       [](ModemKeyTest& t) { t.PlantOldStore(); }, false, 41.5f},
      {"an old store whose family names this modem",
       [](ModemKeyTest& t) {
         t.PlantOldStore();
         t.registry_.Put(kUser, kProgram, "ModemFamily",
                         {FakeRegistry::Type::kBinary, EncodeRememberedFamily({"cm600", kModem})});
       },
       false, 41.5f},
      {"an old store whose family names another modem",
       [](ModemKeyTest& t) {
         t.PlantOldStore();
         t.registry_.Put(kUser, kProgram, "ModemFamily",
                         {FakeRegistry::Type::kBinary, EncodeRememberedFamily({"cm600", kOther})});
       },
       true, 0},
      {"an old store whose pin names another modem",
       [](ModemKeyTest& t) {
         t.PlantOldStore();
         t.registry_.Put(
             kUser, kProgram, "ModemCertificate",
             {FakeRegistry::Type::kBinary, EncodeCertificatePin({kOther, std::string(64, 'a')})});
       },
       true, 0},
      {"an old store whose history names another modem",
       [](ModemKeyTest& t) {
         t.PlantOldStore();
         CounterHistory history;
         history.modem = kOther;
         t.registry_.Put(kUser, kProgram, "DownstreamHistory",
                         {FakeRegistry::Type::kBinary, EncodeHistory(history)});
       },
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty fake, so keys and the call log from earlier cases cannot leak
    // in. location_ stays the same for all cases.
    registry_ = FakeRegistry();
    c.plant(*this);
    {
      ModemKey key(registry_, kModem);
      EXPECT_EQ(key.own_key(), c.own_key);
      // The program's key, unless this modem needs its own.
      EXPECT_EQ(key.path(), c.own_key ? kOwnKey : kProgram);
    }
    // 41.5 comes back only when this modem uses the program's key, where PlantOldStore put LastTX.
    // An own key holds no LastTX, so the result is 0.
    EXPECT_EQ(FailedRun(), c.bridged);
    // Deciding, and a run that stores nothing, write nothing.
    for (const std::string& call : registry_.calls) {
      // rfind with position 0 is a starts-with test. Any logged call beginning with SetBinary or
      // Create fails the case.
      EXPECT_NE(call.rfind("SetBinary", 0), 0u) << call;
      EXPECT_NE(call.rfind("Create", 0), 0u) << call;
    }
    // The first write marks the key as the modem's.
    ModemKey key(registry_, kModem);
    RememberFamily(key, "sb6183");
    // MarkedModem reads the mark back from whichever path the key chose.
    EXPECT_EQ(MarkedModem(registry_, kUser, key.path()), kModem);
    EXPECT_EQ(RecallFamily(registry_, kModem), "sb6183");
  }
}

// Both keys decide before either writes, so both pick the program's key. The first write marks it
// as kModem's. The second write finds another modem's mark, and own_key() turns true after
// construction.
TEST_F(ModemKeyTest, TwoModemsTakingOverANewStoreAtOnce) {
  // Both looked before either wrote: the second to write moves to its own key.
  ModemKey first(registry_, kModem);
  ModemKey second(registry_, kOther);
  ASSERT_FALSE(first.own_key());
  ASSERT_FALSE(second.own_key());
  RememberFamily(first, "cm600");
  RememberFamily(second, "tc4400");
  EXPECT_TRUE(second.own_key());
  EXPECT_EQ(RecallFamily(registry_, kModem), "cm600");
  EXPECT_EQ(RecallFamily(registry_, kOther), "tc4400");
  EXPECT_EQ(MarkedModem(registry_, kUser, kProgram), kModem);
}

// Pins are kept per modem. Pinning kOther afterwards neither replaces nor serves as kModem's pin.
TEST_F(ModemKeyTest, AnotherModemsPinNeverServes) {
  const std::string pin_a(64, 'a');
  const std::string pin_b(64, 'b');
  ASSERT_TRUE(PinCertificate(registry_, kModem, pin_a));
  ASSERT_TRUE(PinCertificate(registry_, kOther, pin_b));
  // The impostor at the first address still meets the first pin.
  EXPECT_EQ(RecallCertificate(registry_, kModem), pin_a);
  EXPECT_EQ(RecallCertificate(registry_, kOther), pin_b);
}

}  // namespace
