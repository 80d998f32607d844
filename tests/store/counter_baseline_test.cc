/*
 * Tests the fixed-size binary form of a counter baseline, and TRegistryBaseline, which loads that
 * form on construction and writes it back with Save. A baseline is a read time plus channels, each
 * with an id and two counters that may be absent. Encoding gives one size whatever the baseline,
 * with little-endian parts at fixed offsets and zeros in unused slots. Decoding refuses any
 * pattern the encoder would not make and leaves its output untouched when it does. The registry
 * tests use FakeRegistry's call log and open-key count to check which keys are opened, created and
 * closed.
 */
#include "store/counter_baseline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "double_bits.h"
#include "tests/store/baseline_text.h"
#include "tests/store/fake_store.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Channel = CounterBaseline::Channel;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kPast32Bits = (std::uint64_t{1} << 32) + 1;
// Where the stored form keeps its parts (see store/counter_baseline.cc).
constexpr std::size_t kCountOffset = 4;
constexpr std::size_t kTimeOffset = 8;
// 16 = 4 version bytes + 4 count bytes + 8 time bytes, per the table in
// StoredFormIsLittleEndianAtFixedPlaces.
constexpr std::size_t kFirstSlot = 16;
// Each slot is an 8-byte id, one presence byte and two 8-byte counters: 8 + 1 + 8 + 8 = 25.
constexpr std::size_t kSlotSize = 25;

CounterBaseline Baseline(DateTime read_at, std::vector<Channel> channels) {
  CounterBaseline baseline;
  baseline.read_at = read_at;
  baseline.channels = std::move(channels);
  return baseline;
}

CounterBaseline ManyChannels(std::size_t count) {
  CounterBaseline baseline = Baseline(46000.5, {});
  for (std::size_t i = 0; i < count; ++i) {
    // Counters step past 32 bits and down from the top of uint64_t, so a counter cut to fewer
    // bytes would not round-trip.
    baseline.channels.push_back({1000 + i, {i * kPast32Bits, kMax - i}});
  }
  return baseline;
}

// Writes the low |size| bytes of |value| at |at|, low byte first, to forge one field of an encoded
// block.
void PutLittleEndian(Bytes& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<unsigned char>(value >> 8 * i);
}

TEST(CounterBaselineTest, RoundTripsThroughTheStoredForm) {
  struct Case {
    const char* name;
    CounterBaseline baseline;
  };
  // Negative zero must keep its sign bit, which the byte comparison after a second encoding
  // checks; repeated ids and their order must come back as given.
  const Case cases[] = {
      {"no baseline", CounterBaseline{}},
      {"a time and no channels", Baseline(46000.25, {})},
      {"negative zero time", Baseline(-0.0, {{1, {0, 0}}})},
      {"one channel", Baseline(46000.000017465274, {{7, {12, 345}}})},
      {"counters at 0", Baseline(1, {{1, {0, 0}}})},
      {"counters past 32 bits", Baseline(1, {{2, {kPast32Bits, kPast32Bits + 1}}})},
      {"counters at the top", Baseline(1, {{kMax, {kMax, kMax}}})},
      {"first counter missing", Baseline(1, {{3, {std::nullopt, 9}}})},
      {"second counter missing", Baseline(1, {{3, {9, std::nullopt}}})},
      {"both missing beside a full one",
       Baseline(1, {{4, {std::nullopt, std::nullopt}}, {0, {0, 1}}})},
      {"channels kept in order, ids repeated",
       Baseline(1, {{9, {1, 2}}, {3, {4, 5}}, {9, {6, 7}}})},
      {"the most channels", ManyChannels(kMaxBaselineChannels)},
  };
  // The empty baseline's size is the size every case must have.
  const std::size_t size = EncodeBaseline(CounterBaseline{}).size();
  for (const Case& c : cases) {
    const Bytes bytes = EncodeBaseline(c.baseline);
    EXPECT_EQ(bytes.size(), size) << c.name << ": the size depends on the baseline";
    // Prefilled with a different baseline, so a decode that skipped a field would show.
    CounterBaseline decoded = Baseline(5, {{77, {77, 77}}});
    ASSERT_TRUE(DecodeBaseline(bytes, decoded)) << c.name;
    EXPECT_EQ(BaselineText(decoded), BaselineText(c.baseline)) << c.name;
    // Encoding the decoded value must give the same bytes, so each baseline has only one stored
    // form.
    EXPECT_EQ(EncodeBaseline(decoded), bytes) << c.name << ": a second round changed the bytes";
  }
}

TEST(CounterBaselineTest, StoredFormIsLittleEndianAtFixedPlaces) {
  const Bytes bytes =
      EncodeBaseline(Baseline(FromBits(0x40E6760000000000), {{0x0102030405060708, {0x1122, {}}}}));
  ASSERT_EQ(bytes.size(), 3216u);
  const Bytes head(bytes.begin(), bytes.begin() + kFirstSlot + kSlotSize);
  const Bytes expected = {
      1,    0,    0, 0,                       // format version
      1,    0,    0, 0,                       // one channel
      0,    0,    0, 0, 0, 0x76, 0xE6, 0x40,  // read_at
      8,    7,    6, 5, 4, 3,    2,    1,     // channel id
      0x01,                                   // only counter 0 held
      0x22, 0x11, 0, 0, 0, 0,    0,    0,     // counter 0
      0,    0,    0, 0, 0, 0,    0,    0,     // counter 1, not held
  };
  EXPECT_EQ(head, expected);
  EXPECT_EQ(Bytes(bytes.begin() + head.size(), bytes.end()), Bytes(bytes.size() - head.size(), 0))
      << "unused slots are zero";
}

TEST(CounterBaselineTest, FitsTheFileStoresLargestValue) {
  // store/registry_posix.cc refuses values above this size.
  EXPECT_LE(EncodeBaseline(ManyChannels(kMaxBaselineChannels)).size(), 4096u);
}

TEST(CounterBaselineTest, KeepsTheFirstChannelsOfAnOverlongPage) {
  CounterBaseline decoded;
  // Channels past kMaxBaselineChannels are dropped on encode rather than refused, and the stored
  // count is the kept count, since a larger count fails to decode.
  ASSERT_TRUE(DecodeBaseline(EncodeBaseline(ManyChannels(kMaxBaselineChannels + 5)), decoded));
  EXPECT_EQ(BaselineText(decoded), BaselineText(ManyChannels(kMaxBaselineChannels)));
}

TEST(CounterBaselineTest, RefusesBytesItDidNotWrite) {
  const Bytes good = EncodeBaseline(Baseline(46000.5, {{7, {12, std::nullopt}}}));
  const std::size_t slot = kFirstSlot;
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"a stored double", Bytes(8, 0)},
      {"one byte short", Bytes(good.begin(), good.end() - 1)},
      {"one byte over", good},
      {"all ones", Bytes(good.size(), 0xFF)},
      {"all zeros", Bytes(good.size(), 0)},
  };
  // Index 3 started as a copy of good, and one extra byte makes it one byte over.
  cases[3].bytes.push_back(0);
  Bytes noise(good.size());
  // A fixed seed makes the noise bytes the same on every run.
  std::uint32_t state = 12345;
  for (unsigned char& byte : noise) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<unsigned char>(state >> 16);
  }
  cases.push_back({"noise", noise});
  // Each change forges one field of good: a version other than 1, a count past the most, a time
  // that is not finite, presence bits beyond the two counters, a value where the presence byte
  // says none is held, or a nonzero byte outside the used slots.
  const struct {
    const char* name;
    std::size_t at;
    std::uint64_t value;
    std::size_t size;
  } changes[] = {
      {"version 0", 0, 0, 4},
      {"version 2", 0, 2, 4},
      {"count one past the most", kCountOffset, kMaxBaselineChannels + 1, 4},
      {"count all ones", kCountOffset, 0xFFFFFFFF, 4},
      {"quiet NaN time", kTimeOffset, 0x7FF8000000000000, 8},
      {"signalling NaN time", kTimeOffset, 0x7FF0000000000001, 8},
      {"infinite time", kTimeOffset, 0x7FF0000000000000, 8},
      {"negative infinite time", kTimeOffset, 0xFFF0000000000000, 8},
      {"a presence bit past the counters", slot + 8, 0x05, 1},
      {"presence all ones", slot + 8, 0xFF, 1},
      {"a value for a counter not held", slot + 9 + 8, 1, 8},
      {"a byte in an unused slot", slot + kSlotSize + 3, 1, 1},
      {"a byte at the very end", good.size() - 1, 1, 1},
  };
  for (const auto& change : changes) {
    Bytes bytes = good;
    PutLittleEndian(bytes, change.at, change.value, change.size);
    cases.push_back({change.name, bytes});
  }
  const CounterBaseline untouched = Baseline(5, {{77, {77, 77}}});
  for (const Case& c : cases) {
    CounterBaseline decoded = untouched;
    EXPECT_FALSE(DecodeBaseline(c.bytes, decoded)) << c.name;
    // A refusal must leave decoded exactly as it was.
    EXPECT_EQ(BaselineText(decoded), BaselineText(untouched)) << c.name;
  }
  CounterBaseline decoded;
  // The good bytes still decode, so each refusal above comes from its own change.
  EXPECT_TRUE(DecodeBaseline(good, decoded)) << "the unchanged bytes";
}

constexpr char kKey[] = "\\Software\\Velmarin\\probe";
constexpr char kName[] = "ErrorBaseline";

class RegistryBaselineTest : public testing::Test {
 protected:
  ProbeStoreLocation location_;
  FakeRegistry registry_;
};

TEST_F(RegistryBaselineTest, MissingKeyLoadsNothingAndCreatesNothing) {
  // Construction loads; a missing key ends the load after one read-only open, and nothing is
  // created.
  TRegistryBaseline baseline(registry_, kName);
  EXPECT_FALSE(baseline.Loaded);
  EXPECT_EQ(BaselineText(baseline.Value), BaselineText(CounterBaseline{}));
  EXPECT_EQ(registry_.calls, std::vector<std::string>{"OpenForRead \\Software\\Velmarin\\probe"});
  EXPECT_TRUE(registry_.empty());
}

TEST_F(RegistryBaselineTest, SaveCreatesTheKeyAndTheNextRunLoadsIt) {
  const CounterBaseline saved = Baseline(46000.5, {{3, {kPast32Bits, std::nullopt}}, {4, {0, 9}}});
  {
    TRegistryBaseline writer(registry_, kName);
    writer.Value = saved;
    writer.Save();
  }
  EXPECT_EQ(registry_.open_keys, 0);
  const std::optional<FakeRegistry::Value> stored =
      registry_.Get(RegistryRoot::kCurrentUser, kKey, kName);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data, EncodeBaseline(saved));

  registry_.calls.clear();
  TRegistryBaseline reader(registry_, kName);
  EXPECT_TRUE(reader.Loaded);
  EXPECT_EQ(BaselineText(reader.Value), BaselineText(saved));
  // Loading opens the key read-only first, closes it, then reopens it with full access to query
  // the whole 3216-byte value.
  const std::vector<std::string> expected = {
      "OpenForRead \\Software\\Velmarin\\probe",
      "Close",
      "OpenForFullAccess \\Software\\Velmarin\\probe",
      "QueryBinary ErrorBaseline 3216",
      "Close",
  };
  EXPECT_EQ(registry_.calls, expected);
}

TEST_F(RegistryBaselineTest, ValueThatCannotBeReadIsAnEmptyBaseline) {
  Bytes bad_version = EncodeBaseline(Baseline(46000.5, {{1, {1, 1}}}));
  bad_version[0] = 9;
  const Bytes good = EncodeBaseline(Baseline(46000.5, {{1, {1, 1}}}));
  struct Case {
    const char* name;
    std::optional<FakeRegistry::Value> stored;
    bool deny_full_access;
  };
  // A missing value, a value of the wrong type, size or version, or a key that cannot be opened
  // with full access: each loads as an empty baseline with Loaded false and every key closed.
  const Case cases[] = {
      {"missing value", std::nullopt, false},
      {"a stored double", FakeRegistry::Value{FakeRegistry::Type::kBinary, Bytes(8, 0)}, false},
      {"one byte short",
       FakeRegistry::Value{FakeRegistry::Type::kBinary, Bytes(good.begin(), good.end() - 1)},
       false},
      {"not binary", FakeRegistry::Value{FakeRegistry::Type::kDword, good}, false},
      {"unknown version", FakeRegistry::Value{FakeRegistry::Type::kBinary, bad_version}, false},
      {"no full access", FakeRegistry::Value{FakeRegistry::Type::kBinary, good}, true},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    registry.AddKey(RegistryRoot::kCurrentUser, kKey);
    if (c.stored) registry.Put(RegistryRoot::kCurrentUser, kKey, kName, *c.stored);
    // The value itself is good here, so this load can fail only at the full-access open.
    registry.deny_full_access = c.deny_full_access;
    TRegistryBaseline baseline(registry, kName);
    EXPECT_FALSE(baseline.Loaded) << c.name;
    EXPECT_EQ(BaselineText(baseline.Value), BaselineText(CounterBaseline{})) << c.name;
    EXPECT_EQ(registry.open_keys, 0) << c.name;
  }
}

TEST_F(RegistryBaselineTest, FailedSavesAreAbsorbedAndKeepTheOlderBaseline) {
  const CounterBaseline older = Baseline(46000.5, {{1, {1, 1}}});
  registry_.Put(RegistryRoot::kCurrentUser, kKey, kName,
                {FakeRegistry::Type::kBinary, EncodeBaseline(older)});
  TRegistryBaseline baseline(registry_, kName);
  baseline.Value = Baseline(46001, {{1, {2, 2}}});
  // Neither a failed write nor a failed key creation escapes Save, and the stored value stays the
  // older baseline.
  registry_.fail_set = true;
  baseline.Save();
  registry_.fail_set = false;
  registry_.fail_create = true;
  baseline.Save();
  const std::optional<FakeRegistry::Value> stored =
      registry_.Get(RegistryRoot::kCurrentUser, kKey, kName);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data, EncodeBaseline(older));
  EXPECT_EQ(registry_.open_keys, 0);
}

}  // namespace
