/*
 * Tests the fixed-size stored form of a counter history: a modem address, a start time, a last
 * sample of per-channel counters, a flag for lost older steps, and steps that each end at a time
 * and list counter growth on named channels. Encoding keeps the growth of only some counters,
 * drops the oldest steps when the rest will not fit, and pads with zeros to kCounterHistorySize.
 * Decoding also reads the previous version's smaller form, refuses anything else it could not have
 * written, and leaves its output untouched on refusal. TRegistryHistory loads on construction and
 * reports through Saved whether Save worked.
 */
#include "store/counter_history.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/store/fake_store.h"
#include "tests/store/history_text.h"

namespace {

using Bytes = std::vector<unsigned char>;

CounterHistory Sample() {
  CounterHistory history;
  history.modem = "192.0.2.1:8080";
  history.start = 46000.5;
  ChannelSample up;
  up.channel = {3, 0};
  up.counters.t4_timeouts = 7;
  up.counters.t3_timeouts = 2;
  up.zeroed = 1;  // T3 read 0 after 2
  history.last_sample = {Down(1, 0, std::numeric_limits<std::uint64_t>::max()), up};
  // Two of the three steps end at the same time, which decoding accepts, so equal ends do not
  // count as out of order.
  history.steps = {{46000.6, false, {{{1, 599000000}, Counter::kPostRsErrors, 12}}},
                   {46000.6, true, {}},
                   {46000.7, false, {{{3, 0}, Counter::kT4Timeouts, 1}}}};
  return history;
}

TEST(CounterHistoryTest, RoundTripsThroughTheStoredForm) {
  CounterHistory many = Sample();
  for (std::uint64_t id = 10; id < 42; ++id) many.last_sample.push_back(Down(id, id << 33, id));
  // The extra channels, with lost_oldest set, check that the flag round-trips as true.
  many.lost_oldest = true;
  const CounterHistory cases[] = {CounterHistory{}, Sample(), many};
  for (const CounterHistory& history : cases) {
    const Bytes bytes = EncodeHistory(history);
    // The size is fixed whatever the history holds.
    EXPECT_EQ(bytes.size(), kCounterHistorySize);
    CounterHistory decoded;
    ASSERT_TRUE(DecodeHistory(bytes, decoded)) << HistoryText(history);
    EXPECT_EQ(HistoryText(decoded), HistoryText(history));
  }
}

TEST(CounterHistoryTest, StoredFormIsLittleEndian) {
  const Bytes bytes = EncodeHistory(Sample());
  // The version, then the address's length and its bytes.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{3, 0, 0, 0, 14}));
  EXPECT_EQ(std::string(bytes.begin() + 5, bytes.begin() + 19), "192.0.2.1:8080");
  // 46000.5 as a little-endian double.
  EXPECT_EQ(Bytes(bytes.begin() + 19, bytes.begin() + 27),
            (Bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x76, 0xE6, 0x40}));
}

TEST(CounterHistoryTest, KeepsTheGrowthOfJudgedCountersOnly) {
  CounterHistory history = Sample();
  // Pre RS growth is not kept by encoding, so it is removed from the expected history below. The
  // T3 growth of a channel missing from the sample is kept.
  history.steps[0].growth.push_back({{1, 599000000}, Counter::kPreRsErrors, 900});
  // A channel only the steps name, no longer in the sample.
  history.steps[2].growth.push_back({{9, 650000000}, Counter::kT3Timeouts, 4});
  CounterHistory decoded;
  ASSERT_TRUE(DecodeHistory(EncodeHistory(history), decoded));
  history.steps[0].growth.pop_back();
  EXPECT_EQ(HistoryText(decoded), HistoryText(history));
}

TEST(CounterHistoryTest, AHistoryTooLargeLosesItsOldestStepsFirst) {
  CounterHistory history = Sample();
  for (std::uint64_t id = 1; id <= 64; ++id) {
    history.last_sample.push_back(Down(100 + id, id << 40, id << 41));
  }
  // 64 channels with counters far past 32 bits, and 100 steps of 64 growths each, cannot fit in
  // the fixed size, so encoding must drop steps.
  for (int i = 0; i < 100; ++i) {
    HistoryStep step{46000.8 + i * 0.001, false, {}};
    for (std::uint64_t id = 1; id <= 64; ++id) {
      step.growth.push_back({{100 + id, 591000000}, Counter::kPostRsErrors, 1000000});
    }
    history.steps.push_back(step);
  }
  CounterHistory decoded;
  ASSERT_TRUE(DecodeHistory(EncodeHistory(history), decoded));
  EXPECT_EQ(decoded.last_sample.size(), history.last_sample.size());
  EXPECT_TRUE(decoded.lost_oldest);
  ASSERT_FALSE(decoded.steps.empty());
  EXPECT_LT(decoded.steps.size(), history.steps.size());
  EXPECT_EQ(decoded.steps.back().end, history.steps.back().end);
  // The first step kept starts where the last one left out ended.
  const std::size_t dropped = history.steps.size() - decoded.steps.size();
  // Dropping steps moves start to the end of the last dropped step, so the kept steps still cover
  // an unbroken span.
  EXPECT_EQ(decoded.start, history.steps[dropped - 1].end);
}

// The form of the version before, 4096 bytes: every growth names its channel
// and any counter.
Bytes OldStoredForm() {
  Bytes bytes = {2, 0, 0, 0, 3, 'a', ':', '1'};
  // start 46000.5
  for (unsigned char byte : {0x00, 0x00, 0x00, 0x00, 0x10, 0x76, 0xE6, 0x40}) bytes.push_back(byte);
  // One channel: id 1 at 0 Hz, Post RS 5 and Pre RS 300.
  for (unsigned char byte : {1, 1, 0, 0x0C, 5, 0xAC, 0x02}) bytes.push_back(byte);
  // One step to 46000.5 that is not a restart: Post RS +2 and Pre RS +7.
  bytes.push_back(1);
  for (unsigned char byte : {0x00, 0x00, 0x00, 0x00, 0x10, 0x76, 0xE6, 0x40}) bytes.push_back(byte);
  for (unsigned char byte : {0, 2, 1, 0, 2, 2, 1, 0, 3, 7}) bytes.push_back(byte);
  // Zeros pad it to the older fixed size.
  bytes.resize(kOldCounterHistorySize, 0);
  return bytes;
}

TEST(CounterHistoryTest, ReadsTheVersionBeforeWithoutCountersNotJudged) {
  CounterHistory decoded;
  ASSERT_TRUE(DecodeHistory(OldStoredForm(), decoded));
  // The old form's Pre RS growth is dropped, while its sample keeps the Pre RS count of 300, as
  // the current version does.
  EXPECT_EQ(HistoryText(decoded),
            "modem a:1 from 46000.5; sample 1@0=-/-/5/300/; step to 46000.5 1@0#2+2");

  // Each version in its own size only.
  Bytes grown = OldStoredForm();
  grown.resize(kCounterHistorySize, 0);
  Bytes shrunk = EncodeHistory(Sample());
  shrunk.resize(kOldCounterHistorySize);
  for (const Bytes* bytes : {&grown, &shrunk}) EXPECT_FALSE(DecodeHistory(*bytes, decoded));

  // The store gives it to the program as it gives its own.
  ProbeStoreLocation location;
  FakeRegistry registry;
  registry.Put(RegistryRoot::kCurrentUser, "\\Software\\Velmarin\\probe", "DownstreamHistory",
               {FakeRegistry::Type::kBinary, OldStoredForm()});
  TRegistryHistory history(registry, "DownstreamHistory");
  EXPECT_TRUE(history.Loaded);
  EXPECT_EQ(HistoryText(history.Value), HistoryText(decoded));
}

TEST(CounterHistoryTest, RefusesBytesItDidNotWrite) {
  const Bytes good = EncodeHistory(Sample());
  // Where the history ends and the zeros begin.
  std::size_t end = good.size();
  while (end > 0 && good[end - 1] == 0) --end;
  auto changed = [&](std::size_t at, unsigned char value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  Bytes nan_start = good;
  // Bytes 19 to 26 hold the start time, as StoredFormIsLittleEndian shows.
  for (std::size_t i = 19; i < 27; ++i) nan_start.at(i) = 0xFF;
  Bytes unended_number = good;
  // Byte 27 is the lost-oldest flag, as a case below shows, so these bytes begin at the channel
  // count that follows it.
  for (std::size_t i = 28; i < 40; ++i) unended_number.at(i) = 0x80;
  // Each case must be refused; the last cases rely on end pointing just past the history's last
  // nonzero byte.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated", Bytes(good.begin(), good.begin() + 100)},
      {"one byte long",
       [&] {
         Bytes b = good;
         b.push_back(0);
         return b;
       }()},
      {"another version", changed(0, 1)},
      {"an address past the end", changed(4, 200)},
      {"a NaN start", nan_start},
      {"a number that never ends", unended_number},
      {"a flag of older samples lost that is not 0 or 1", changed(27, 2)},
      {"more channels than kept", changed(28, 0xFF)},
      {"junk after the end", changed(kCounterHistorySize - 1, 1)},
      {"junk right after the history", changed(end, 7)},
      {"a growth of a channel not listed", changed(end - 2, 0x7F)},
      {"a growth of nothing", changed(end - 1, 0)},
      {"all zeros", Bytes(kCounterHistorySize, 0)},
  };
  for (const auto& c : cases) {
    // Prefilled with Sample(), so a refusal can be seen to leave it unchanged.
    CounterHistory decoded = Sample();
    EXPECT_FALSE(DecodeHistory(c.bytes, decoded)) << c.name;
    EXPECT_EQ(HistoryText(decoded), HistoryText(Sample())) << c.name;
  }
}

TEST(CounterHistoryTest, RefusesStepsOutOfOrder) {
  CounterHistory backwards = Sample();
  // 46000.55 is before the previous step's 46000.6, and below 46000.4 is before the 46000.5 start;
  // the encoder writes both, and the decoder refuses them.
  backwards.steps[2].end = 46000.55;
  CounterHistory before_start = Sample();
  before_start.steps[0].end = 46000.4;
  for (const CounterHistory* history : {&backwards, &before_start}) {
    CounterHistory decoded;
    EXPECT_FALSE(DecodeHistory(EncodeHistory(*history), decoded)) << HistoryText(*history);
  }
}

TEST(CounterHistoryTest, SavesOnceAndSaysWhetherItWorked) {
  ProbeStoreLocation location;
  FakeRegistry registry;
  {
    TRegistryHistory history(registry, "UpstreamHistory");
    EXPECT_FALSE(history.Loaded);
    EXPECT_TRUE(registry.empty()) << "loading creates nothing";
    history.Value = Sample();
    history.Save();
    EXPECT_TRUE(history.Saved);
  }
  TRegistryHistory loaded(registry, "UpstreamHistory");
  EXPECT_TRUE(loaded.Loaded);
  EXPECT_EQ(HistoryText(loaded.Value), HistoryText(Sample()));

  // A pointer to member picks which fault to turn on; either one makes Save report false and still
  // leave no key open.
  for (bool FakeRegistry::*fault : {&FakeRegistry::fail_set, &FakeRegistry::fail_create}) {
    FakeRegistry failing;
    failing.*fault = true;
    TRegistryHistory history(failing, "UpstreamHistory");
    history.Value = Sample();
    history.Save();
    EXPECT_FALSE(history.Saved);
    EXPECT_EQ(failing.open_keys, 0);
  }
}

}  // namespace
