/*
 * Tests the bridge that fills in a failed page's readings from the last good ones in the store,
 * and saves each good page's readings with a time stamp. Each run builds a Bridge over a fake
 * registry and a fake clock, then calls AfterUpstream with the TX reading and AfterDownstream with
 * the RX and MER readings, in that order. Stored readings are used only while LastReport is less
 * than eleven minutes older than the clock. A good page writes its readings and then LastReport,
 * and substituted readings are never written back.
 */
#include "store/bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/store/fake_store.h"

namespace {

constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;
constexpr char kKey[] = "\\Software\\Velmarin\\probe";

// 2024-07-15 13:45:30.250 UTC and times around it.
const SystemTime kGoodRunTime = {2024, 7, 15, 13, 45, 30, 250};
// Builds a time on the same day as kGoodRun, so At(13, 56, 30, 250) is exactly eleven minutes
// after it.
DateTime At(int hour, int minute, int second, int millisecond) {
  return DateTimeFromSystemTime({2024, 7, 15, hour, minute, second, millisecond});
}
const DateTime kGoodRun = DateTimeFromSystemTime(kGoodRunTime);

// Compares floats by bit pattern, so 0.0f and -0.0f differ and a NaN equals itself, unlike == on
// float values.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// All three start at zero, which is what the tests expect from a failed page when nothing fresh
// can be bridged.
struct Outcome {
  Reading tx = 0;
  Reading rx = 0;
  Reading mer = 0;
};

class BridgeTest : public testing::Test {
 protected:
  // Sets the store location so the bridge works under the same key that Store and Stored use
  // directly as kKey; the two must agree or the tests would read an unrelated key.
  void SetUp() override {
    StoreCompany = "Velmarin";
    StoreRoot = kUser;
    StoreBaseName = "probe";
  }

  // One run the way the report run drives the bridge. |page| holds what the
  // readers gave; a failed page's readings stay unless the bridge replaces them.
  Outcome Run(DateTime now, bool upstream_good, bool downstream_good, Outcome page = {}) {
    // A fresh Bridge and clock per call, so nothing carries from one run to the next except what
    // registry_ holds.
    FakeClock clock(now);
    Bridge bridge(registry_, clock);
    Outcome run = page;
    // Upstream goes first: a good upstream page renews LastReport before the downstream page
    // decides whether the store is fresh, which GoodUpstreamRenewsTheTimeForAFailedDownstream
    // relies on.
    bridge.AfterUpstream(upstream_good, run.tx);
    bridge.AfterDownstream(downstream_good, run.rx, run.mer);
    return run;
  }

  std::optional<double> Stored(const char* name) const {
    return registry_.GetDouble(kUser, kKey, name);
  }

  void Store(double tx, double rx, double mer, DateTime last_report) {
    registry_.PutDouble(kUser, kKey, "LastTX", tx);
    registry_.PutDouble(kUser, kKey, "LastRX", rx);
    registry_.PutDouble(kUser, kKey, "LastMER", mer);
    registry_.PutDouble(kUser, kKey, "LastReport", last_report);
  }

  // Keeps only calls that start with SetBinary or Create (rfind at position 0 is a starts-with
  // test), so expected lists show just what changed the store.
  std::vector<std::string> Writes() const {
    std::vector<std::string> writes;
    for (const std::string& call : registry_.calls) {
      if (call.rfind("SetBinary", 0) == 0 || call.rfind("Create", 0) == 0) writes.push_back(call);
    }
    return writes;
  }

  ScopedStoreLocation restore_;
  FakeRegistry registry_;
};

// What the readers give on a good run; FailedPagesReportStoredReadingsWhileTheyAreFresh expects
// exactly these back while they are fresh.
const Outcome kPages = {41.7f, 3.2f, 38.6f};

TEST_F(BridgeTest, FirstRunWithBothPagesFailingWritesNothing) {
  const Outcome run = Run(kGoodRun, false, false);
  EXPECT_EQ(run.tx, 0);
  EXPECT_EQ(run.rx, 0);
  EXPECT_EQ(run.mer, 0);
  // Nothing good to save means no key is created, not even by the loads.
  EXPECT_TRUE(Writes().empty());
  EXPECT_TRUE(registry_.empty());
}

TEST_F(BridgeTest, LoadsInOrderAndSavesEachGoodPageWithATimeStamp) {
  const Outcome run = Run(kGoodRun, true, true, kPages);
  EXPECT_EQ(Bits(run.tx), Bits(41.7f));
  std::vector<std::string> queries;
  for (const std::string& call : registry_.calls) {
    if (call.rfind("OpenForRead", 0) == 0) queries.push_back(call);
  }
  EXPECT_EQ(queries.size(), 4u);  // the key is missing, so each load stops there
  // Each good page writes its readings and then LastReport, each write preceded by creating the
  // key; 8 is the size of a stored double, and upstream's writes come before downstream's.
  const std::vector<std::string> expected = {
      "Create \\Software\\Velmarin\\probe", "SetBinary LastTX 8",
      "Create \\Software\\Velmarin\\probe", "SetBinary LastReport 8",
      "Create \\Software\\Velmarin\\probe", "SetBinary LastRX 8",
      "Create \\Software\\Velmarin\\probe", "SetBinary LastMER 8",
      "Create \\Software\\Velmarin\\probe", "SetBinary LastReport 8",
  };
  EXPECT_EQ(Writes(), expected);
  // Readings are widened exactly.
  EXPECT_EQ(Stored("LastTX"), static_cast<double>(41.7f));
  EXPECT_EQ(Stored("LastRX"), static_cast<double>(3.2f));
  EXPECT_EQ(Stored("LastMER"), static_cast<double>(38.6f));
  EXPECT_EQ(Stored("LastReport"), kGoodRun);
}

TEST_F(BridgeTest, LoadsTheFourValuesInOrder) {
  Store(1, 2, 3, kGoodRun);
  FakeClock clock(kGoodRun);
  // Building the bridge alone loads the store; zero clock reads show that loading does not consult
  // the clock.
  Bridge bridge(registry_, clock);
  std::vector<std::string> queries;
  for (const std::string& call : registry_.calls) {
    if (call.rfind("QueryBinary", 0) == 0) queries.push_back(call);
  }
  // The load order is RX, MER, TX, then LastReport, each asked for as 8 bytes.
  const std::vector<std::string> expected = {"QueryBinary LastRX 8", "QueryBinary LastMER 8",
                                             "QueryBinary LastTX 8", "QueryBinary LastReport 8"};
  EXPECT_EQ(queries, expected);
  EXPECT_EQ(clock.reads, 0);
}

TEST_F(BridgeTest, FailedPagesReportStoredReadingsWhileTheyAreFresh) {
  struct Case {
    const char* name;
    DateTime now;
    bool fresh;
  };
  // The window end is excluded: 13:56:30.249 is 10:59.999 after the stored 13:45:30.250 and is
  // fresh, while 13:56:30.250 is not. A stored time in the future has a negative age and counts as
  // fresh.
  const Case cases[] = {
      {"5 minutes later", At(13, 50, 30, 250), true},
      {"a millisecond short of 11 minutes", At(13, 56, 30, 249), true},
      {"11 minutes later", At(13, 56, 30, 250), false},
      {"12 minutes later", At(13, 57, 30, 250), false},
      {"2 hours later", At(15, 45, 30, 250), false},
      {"an hour before the stored time", At(12, 45, 30, 250), true},
      {"the same moment", kGoodRun, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty registry, stores kPages with a good run at kGoodRun, and
    // clears the call log so Writes sees only the failed run.
    registry_ = FakeRegistry();
    Run(kGoodRun, true, true, kPages);
    registry_.calls.clear();
    const Outcome run = Run(c.now, false, false);
    // A stale store leaves the zeros the readers gave.
    const Outcome expected = c.fresh ? kPages : Outcome{};
    EXPECT_EQ(Bits(run.tx), Bits(expected.tx));
    EXPECT_EQ(Bits(run.rx), Bits(expected.rx));
    EXPECT_EQ(Bits(run.mer), Bits(expected.mer));
    // A substituted reading is never saved again.
    EXPECT_TRUE(Writes().empty());
    // A failed run does not renew LastReport, even when it bridged readings.
    EXPECT_EQ(Stored("LastReport"), kGoodRun);
  }
}

TEST_F(BridgeTest, StaleStoreKeepsWhatAFailedReaderLeft) {
  // 45 minutes and 30.25 seconds old at kGoodRun, well past the window.
  Store(41.7f, 3.2f, 38.6f, At(13, 0, 0, 0));
  // Failed pages keep what the readers left, including the 5.5 RX; the bridge does not zero them.
  const Outcome run = Run(kGoodRun, false, false, Outcome{0, 5.5f, 0});
  EXPECT_EQ(run.rx, 5.5f);
  EXPECT_EQ(run.mer, 0);
  EXPECT_EQ(run.tx, 0);
}

TEST_F(BridgeTest, GoodUpstreamRenewsTheTimeForAFailedDownstream) {
  Store(40.0, 3.2f, 38.6f, At(11, 45, 30, 250));  // two hours old
  // The good upstream page saves 42.5 and stamps LastReport with kGoodRun, so the failed
  // downstream page then finds the store fresh and takes RX and MER from it instead of the 5.5 its
  // reader left.
  const Outcome run = Run(kGoodRun, true, false, Outcome{42.5f, 5.5f, 0});
  EXPECT_EQ(run.tx, 42.5f);
  EXPECT_EQ(run.rx, 3.2f);
  EXPECT_EQ(run.mer, 38.6f);
  EXPECT_EQ(Stored("LastTX"), 42.5);
  // The substituted RX is not written back, so the stored value is still the one put there at the
  // start.
  EXPECT_EQ(Stored("LastRX"), static_cast<double>(3.2f));
  EXPECT_EQ(Stored("LastReport"), kGoodRun);
}

TEST_F(BridgeTest, FailedUpstreamThenGoodDownstream) {
  Store(41.7f, 3.2f, 38.6f, kGoodRun);
  const DateTime later = At(13, 50, 30, 250);
  registry_.calls.clear();
  // Five minutes after the stored time, so the failed upstream page takes the stored TX, while the
  // good downstream page writes only RX, MER and LastReport.
  const Outcome run = Run(later, false, true, Outcome{0, -2.25f, 36.5f});
  EXPECT_EQ(Bits(run.tx), Bits(41.7f));
  EXPECT_EQ(run.rx, -2.25f);
  EXPECT_EQ(run.mer, 36.5f);
  const std::vector<std::string> expected = {
      "Create \\Software\\Velmarin\\probe", "SetBinary LastRX 8",
      "Create \\Software\\Velmarin\\probe", "SetBinary LastMER 8",
      "Create \\Software\\Velmarin\\probe", "SetBinary LastReport 8",
  };
  EXPECT_EQ(Writes(), expected);
  EXPECT_EQ(Stored("LastReport"), later);
}

TEST_F(BridgeTest, AgeIsComparedStrictlyAtExtendedPrecision) {
  // Times so close to zero that now - LastReport is exactly the window in
  // extended precision, while a double subtraction would round it.
  const DateTime now = static_cast<double>(FreshnessWindow);
  const DateTime exactly_window_ago = static_cast<double>(now - FreshnessWindow);
  // 2^-70 days is far below the spacing of doubles near the window's size, so only an
  // extended-precision subtraction can tell this time from the window's edge.
  const DateTime just_inside = exactly_window_ago + 0x1p-70;
  // ASSERT rather than EXPECT: if the extended arithmetic did not give these results, the cases
  // below would not test the boundary at all.
  ASSERT_EQ(now - static_cast<Extended>(exactly_window_ago), FreshnessWindow);
  ASSERT_LT(now - static_cast<Extended>(just_inside), FreshnessWindow);
  struct Case {
    const char* name;
    DateTime last_report;
    bool fresh;
  };
  // An age exactly equal to the window is stale, so the comparison is strictly less than.
  const Case cases[] = {
      {"exactly the window", exactly_window_ago, false},
      {"2^-70 days inside the window", just_inside, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry_ = FakeRegistry();
    Store(41.7f, 3.2f, 38.6f, c.last_report);
    const Outcome run = Run(now, false, false);
    EXPECT_EQ(run.tx, c.fresh ? 41.7f : 0.0f);
  }
}

TEST_F(BridgeTest, ReadsTheClockAnewForEachTest) {
  // 10 minutes old at point B, 12 at point C.
  Store(41.7f, 3.2f, 38.6f, At(13, 35, 30, 250));
  // 2.0 / 1440 of a day is two minutes, the gap between the 10 and 12 minutes of the two reads.
  FakeClock clock(kGoodRun, 2.0 / 1440);
  Bridge bridge(registry_, clock);
  Outcome run;
  bridge.AfterUpstream(false, run.tx);
  bridge.AfterDownstream(false, run.rx, run.mer);
  // Each failed page reads the clock once: the upstream page finds the store 10 minutes old and
  // bridges TX, and the downstream page finds it 12 minutes old and leaves RX and MER at zero.
  EXPECT_EQ(clock.reads, 2);
  EXPECT_EQ(run.tx, 41.7f);
  EXPECT_EQ(run.rx, 0);
  EXPECT_EQ(run.mer, 0);
}

TEST_F(BridgeTest, StoredWideValueIsNarrowedToTheNearestFloat) {
  // The first value is 41.7f widened to double, and the second is the double nearest 41.7; both
  // narrow to the same float.
  Store(41.700000762939453, 41.7, -0.1, kGoodRun);
  const Outcome run = Run(kGoodRun, false, false);
  EXPECT_EQ(Bits(run.tx), Bits(41.7f));
  EXPECT_EQ(Bits(run.rx), Bits(41.7f));
  EXPECT_EQ(Bits(run.mer), Bits(-0.1f));
}

TEST_F(BridgeTest, StoredValueBeyondFloatRangeIsNotUsed) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    double stored;
    bool usable;
  };
  // The float limits themselves are usable, but anything larger in magnitude, including the value
  // just past the largest float and both infinities, is refused rather than narrowed. A tiny value
  // that underflows to zero is still used.
  const Case cases[] = {
      {"largest float", kFloatMax, true},
      {"lowest float", -kFloatMax, true},
      {"just beyond the largest float", 3.4028235677973366e38, false},
      {"1e39", 1e39, false},
      {"-1e300", -1e300, false},
      {"infinity", kInfinity, false},
      {"negative infinity", -kInfinity, false},
      {"below the smallest float", 1e-50, true},  // narrows to zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry_ = FakeRegistry();
    // TX and RX get the case's value while MER holds an ordinary 3.5, to show that the refusal is
    // made per reading.
    Store(c.stored, c.stored, 3.5, kGoodRun);
    const Outcome run = Run(kGoodRun, false, false, Outcome{0, 5.5f, 0});
    // An unusable TX leaves the reader's 0, and an unusable RX leaves the reader's 5.5.
    EXPECT_EQ(run.tx, c.usable ? static_cast<float>(c.stored) : 0.0f);
    EXPECT_EQ(run.rx, c.usable ? static_cast<float>(c.stored) : 5.5f);
    // The other reading of the page is still bridged.
    EXPECT_EQ(run.mer, 3.5f);
  }
}

TEST_F(BridgeTest, StoredTimeThatCannotBeLoadedMakesEverythingStale) {
  Store(41.7f, 3.2f, 38.6f, kGoodRun);
  // Replaces LastReport with bytes the loader cannot take as a time, while the readings themselves
  // stay stored.
  registry_.Put(kUser, kKey, "LastReport",
                FakeRegistry::Value{FakeRegistry::Type::kBinary, {0, 0, 0, 0, 0, 0, 0xf8, 0x7f}});
  const Outcome run = Run(kGoodRun, false, false);
  // Without a loadable stored time nothing counts as fresh, so both failed pages keep the zeros.
  EXPECT_EQ(run.tx, 0);
  EXPECT_EQ(run.rx, 0);
}

}  // namespace
