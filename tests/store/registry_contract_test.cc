/*
 * Contract tests run once per ContractStore that a platform supplies, each on a fresh store made
 * by SetUp. Through the Registry interface they check the following: missing keys stay missing;
 * Create makes parents and reopens existing keys; binary values round trip and are found only at
 * their exact size; names and keys keep their values apart. They also check that TRegistryDouble
 * and TRegistryHistory load exactly what they saved. Tests using those wrappers first point the
 * store location at the contract store with ContractStoreLocation, and its ScopedStoreLocation
 * base restores the location afterwards.
 */
#include "tests/store/registry_contract.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "store/counter_history.h"
#include "store/registry_variables.h"
#include "tests/store/fake_store.h"
#include "tests/store/history_text.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Byte i is first + 17 × i, wrapping at 256, so Pattern(3, 1) is 1, 18, 35. Different first bytes
// give different contents, so a value read from the wrong place shows.
Bytes Pattern(std::size_t size, unsigned char first) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(first + 17 * i);
  return bytes;
}

// The vector's size is the size asked for, so a Bytes of the wrong length is a size-mismatch
// query.
bool Query(RegistryKey& key, const std::string& name, Bytes& bytes) {
  return key.QueryBinary(name, bytes.data(), bytes.size());
}

// Keeps the values of a program called "probe" in the contract's store until
// the test ends.
class ContractStoreLocation : public ScopedStoreLocation {
 public:
  // The base constructor has already saved the old location before these assignments change it.
  explicit ContractStoreLocation(const ContractStore& store) {
    StoreCompany = store.company();
    StoreRoot = store.root();
    StoreBaseName = "probe";
  }
};

// A fresh company folder has neither the program's key nor the company key. Failed opens must not
// create them.
TEST_P(RegistryContractTest, MissingKeyIsNeitherOpenedNorCreated) {
  const std::string program = CompanyPath() + "\\probe";
  EXPECT_EQ(registry().OpenForRead(root(), program), nullptr);
  EXPECT_EQ(registry().OpenForFullAccess(root(), program), nullptr);
  EXPECT_EQ(registry().OpenForRead(root(), CompanyPath()), nullptr);
}

TEST_P(RegistryContractTest, CreateMakesTheKeyAndItsParents) {
  const std::string program = CompanyPath() + "\\probe";
  // One Create of a nested path must also make the company key, which the next line checks.
  ASSERT_NE(registry().Create(root(), program), nullptr);
  EXPECT_NE(registry().OpenForRead(root(), CompanyPath()), nullptr);
  EXPECT_NE(registry().OpenForRead(root(), program), nullptr);
  EXPECT_NE(registry().OpenForFullAccess(root(), program), nullptr);
  EXPECT_NE(registry().Create(root(), program), nullptr) << "an existing key opens";
}

TEST_P(RegistryContractTest, BinaryValuesRoundTripAndReplaceEachOther) {
  const std::string program = CompanyPath() + "\\probe";
  const Bytes first = Pattern(8, 1);
  const Bytes second = Pattern(8, 200);
  {
    std::unique_ptr<RegistryKey> key = registry().Create(root(), program);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->SetBinary("LastTX", first.data(), first.size()));
    Bytes read(8);
    ASSERT_TRUE(Query(*key, "LastTX", read));
    EXPECT_EQ(read, first);
    ASSERT_TRUE(key->SetBinary("LastTX", second.data(), second.size()));
  }
  // Seen through keys opened afterwards, either way.
  for (bool full_access : {false, true}) {
    SCOPED_TRACE(full_access ? "full access" : "read");
    std::unique_ptr<RegistryKey> key = full_access ? registry().OpenForFullAccess(root(), program)
                                                   : registry().OpenForRead(root(), program);
    ASSERT_NE(key, nullptr);
    Bytes read(8);
    ASSERT_TRUE(Query(*key, "LastTX", read));
    EXPECT_EQ(read, second);
  }
}

TEST_P(RegistryContractTest, QueryNeedsABinaryValueOfExactlyTheSize) {
  std::unique_ptr<RegistryKey> key = registry().Create(root(), CompanyPath() + "\\probe");
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->SetBinary("Eight", Pattern(8, 3).data(), 8));
  ASSERT_TRUE(key->SetBinary("Four", Pattern(4, 3).data(), 4));
  ASSERT_TRUE(key->SetBinary("Sixteen", Pattern(16, 3).data(), 16));
  struct Case {
    const char* name;
    std::size_t size;
    bool found;
  };
  // Only a binary value asked for at exactly its own size is found. Smaller, larger and missing
  // all fail.
  const Case cases[] = {
      {"Eight", 8, true}, {"Eight", 4, false},   {"Eight", 16, false},  {"Four", 8, false},
      {"Four", 4, true},  {"Sixteen", 8, false}, {"Missing", 8, false},
  };
  for (const Case& c : cases) {
    Bytes read(c.size);
    EXPECT_EQ(Query(*key, c.name, read), c.found) << c.name << " as " << c.size << " bytes";
  }
}

TEST_P(RegistryContractTest, EveryNameHoldsItsOwnValue) {
  // Names shaped like path pieces, escapes or spaces must each be kept as a value of their own.
  const std::string names[] = {"LastTX", "a/b", "..", ".", "%41", "A", "two words"};
  std::unique_ptr<RegistryKey> key = registry().Create(root(), CompanyPath() + "\\probe");
  ASSERT_NE(key, nullptr);
  unsigned char first = 0;
  for (const std::string& name : names) {
    // first goes up by one per name, so every name gets a distinct pattern.
    const Bytes value = Pattern(8, first++);
    EXPECT_TRUE(key->SetBinary(name, value.data(), value.size())) << name;
  }
  first = 0;
  for (const std::string& name : names) {
    Bytes read(8);
    EXPECT_TRUE(Query(*key, name, read)) << name;
    EXPECT_EQ(read, Pattern(8, first++)) << name;
  }
}

TEST_P(RegistryContractTest, KeysKeepTheirValuesApart) {
  std::unique_ptr<RegistryKey> one = registry().Create(root(), CompanyPath() + "\\one");
  std::unique_ptr<RegistryKey> two = registry().Create(root(), CompanyPath() + "\\two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  // The same name in two keys must hold two values.
  ASSERT_TRUE(one->SetBinary("LastRX", Pattern(8, 1).data(), 8));
  ASSERT_TRUE(two->SetBinary("LastRX", Pattern(8, 2).data(), 8));
  Bytes read(8);
  ASSERT_TRUE(Query(*one, "LastRX", read));
  EXPECT_EQ(read, Pattern(8, 1));
}

TEST_P(RegistryContractTest, StoredDoublesLoadBitForBitAndNaNFallsBack) {
  const ContractStoreLocation location(*store_);
  const std::string program = CompanyPath() + "\\probe";

  // With no program key, loading returns the default. The check below shows that loading does not
  // create the key.
  TRegistryDouble missing(registry(), "LastTX", 2.5);
  EXPECT_EQ(missing.Value, 2.5);
  EXPECT_EQ(registry().OpenForRead(root(), program), nullptr) << "loading created the key";

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // memcmp compares bits, so -0.0 coming back as 0.0 would fail, where == would pass.
  const double values[] = {41.70000076293945, -0.0, std::numeric_limits<double>::infinity(),
                           45292.000017465274, nan};
  for (const double saved : values) {
    SCOPED_TRACE(saved);
    TRegistryDouble writer(registry(), "LastTX", 0);
    writer.Value = saved;
    writer.Save();
    TRegistryDouble reader(registry(), "LastTX", 2.5);
    // A stored NaN does not load, and the reader keeps its default 2.5.
    const double expected = IsNaN(saved) ? 2.5 : saved;
    EXPECT_EQ(std::memcmp(&reader.Value, &expected, sizeof expected), 0) << reader.Value;
  }
}

TEST_P(RegistryContractTest, HistorySizedValuesRoundTrip) {
  const ContractStoreLocation location(*store_);

  // The largest value the program stores, as raw bytes and as a history.
  const std::size_t size = kCounterHistorySize;
  {
    std::unique_ptr<RegistryKey> key = registry().Create(root(), CompanyPath() + "\\probe");
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->SetBinary("Raw", Pattern(size, 5).data(), size));
    Bytes read(size);
    ASSERT_TRUE(Query(*key, "Raw", read));
    EXPECT_EQ(read, Pattern(size, 5));
  }

  CounterHistory saved;
  saved.modem = "127.0.0.1:8080";
  saved.start = 46000.000017465274;
  // 32 samples with counters near both ends of 64 bits. For i = 1, post_rs is 1 << 40 and pre_rs
  // is the maximum minus 1.
  for (std::uint64_t i = 0; i < 32; ++i) {
    ChannelSample sample;
    sample.channel = {i + 1, 591000000 + 8000000 * i};
    sample.counters.post_rs_errors = i << 40;
    sample.counters.pre_rs_errors = std::numeric_limits<std::uint64_t>::max() - i;
    saved.last_sample.push_back(sample);
  }
  // One step with growth and one restarted step with none, so both forms of a step round trip.
  saved.steps.push_back({46000.001, false, {{{3, 607000000}, Counter::kPostRsErrors, 12}}});
  saved.steps.push_back({46000.002, true, {}});
  TRegistryHistory writer(registry(), "DownstreamHistory");
  writer.Value = saved;
  writer.Save();
  EXPECT_TRUE(writer.Saved);
  TRegistryHistory reader(registry(), "DownstreamHistory");
  EXPECT_TRUE(reader.Loaded);
  // Comparing the text covers every field. Doubles are printed at %.17g, so any loss of precision
  // fails.
  EXPECT_EQ(HistoryText(reader.Value), HistoryText(saved));
}

}  // namespace
