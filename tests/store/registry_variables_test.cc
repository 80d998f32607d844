#include "store/registry_variables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "double_bits.h"
#include "tests/store/fake_store.h"

namespace {

constexpr char kKey[] = "\\Software\\Velmarin\\probe";

TEST(FileNameTest, TakesThePartAfterTheLastDelimiter) {
  struct Case {
    const char* path;
    const char* delimiters;
    const char* file_name;
  };
  const Case cases[] = {
      {"C:\\Program Files\\probe\\modemprobe.exe", "\\:", "modemprobe.exe"},
      {"C:modemprobe.exe", "\\:", "modemprobe.exe"},
      {"\\\\server\\share\\kestrane.exe", "\\:", "kestrane.exe"},
      {"C:\\tools/sub/probe.exe", "\\:", "tools/sub/probe.exe"},  // '/' is no delimiter there
      {"/usr/local/bin/modemprobe", "/", "modemprobe"},
      {"/opt/a:b/probe", "/", "probe"},
      {"modemprobe", "/", "modemprobe"},
      {"/usr/bin/", "/", ""},
      {"", "/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOf(c.path, c.delimiters), c.file_name) << c.path;
  }
}

TEST(BaseNameTest, DropsTheExtensionFromTheLastDot) {
  struct Case {
    const char* file_name;
    const char* base_name;
  };
  const Case cases[] = {
      {"modemprobe.exe", "modemprobe"},
      {"KESTRANE.EXE.bak", "KESTRANE.EXE"},
      {"probe.v2.exe", "probe.v2"},
      {"modemprobe", "modemprobe"},
      {"probe.", "probe"},
      {"probe..", "probe."},
      {".exe", ""},
      {".", ""},
      {"..exe", "."},
      {"MixedCase.Exe", "MixedCase"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BaseNameOf(c.file_name), c.base_name) << c.file_name;
  }
}

TEST(ChooseStoreLocationTest, OnlyKestraneExeMovesToTheMachineWideRoot) {
  struct Case {
    const char* path;
    const char* delimiters;
    const char* company;
    RegistryRoot root;
    const char* base_name;
  };
  constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;
  constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
  const Case cases[] = {
      {"C:\\bin\\kestrane.exe", "\\:", "Ostrevan", kMachine, "kestrane"},
      {"C:\\bin\\KESTRANE.EXE", "\\:", "Ostrevan", kMachine, "KESTRANE"},
      {"D:KeStRaNe.ExE", "\\:", "Ostrevan", kMachine, "KeStRaNe"},
      {"/srv/probe/kestrane.exe", "/", "Ostrevan", kMachine, "kestrane"},
      {"C:\\bin\\KESTRANE.EXE.bak", "\\:", "Velmarin", kUser, "KESTRANE.EXE"},
      {"C:\\bin\\kestrane", "\\:", "Velmarin", kUser, "kestrane"},
      {"C:\\bin\\kestrane.exe ", "\\:", "Velmarin", kUser, "kestrane"},
      {"C:\\bin\\xkestrane.exe", "\\:", "Velmarin", kUser, "xkestrane"},
      {"C:\\bin\\modemprobe.exe", "\\:", "Velmarin", kUser, "modemprobe"},
      {"/usr/bin/modemprobe", "/", "Velmarin", kUser, "modemprobe"},
      // Only a..z are upper-cased: the dotless i does not fold to I.
      {"C:\\bin\\kestrane.ex\xC4\xB1", "\\:", "Velmarin", kUser, "kestrane"},
      // Under POSIX delimiters a backslash is part of the name.
      {"C:\\bin\\kestrane.exe", "/", "Velmarin", kUser, "C:\\bin\\kestrane"},
  };
  for (const Case& c : cases) {
    ScopedStoreLocation restore;
    StoreCompany = "Velmarin";
    StoreRoot = kUser;
    ChooseStoreLocation(c.path, c.delimiters);
    EXPECT_EQ(StoreCompany, c.company) << c.path;
    EXPECT_EQ(StoreRoot, c.root) << c.path;
    EXPECT_EQ(StoreBaseName, c.base_name) << c.path;
  }
}

class RegistryVariableTest : public testing::Test {
 protected:
  ProbeStoreLocation location_;
  FakeRegistry registry_;
};

TEST_F(RegistryVariableTest, KeyPathAndRootAreTakenAtConstruction) {
  ChooseStoreLocation("C:\\bin\\kestrane.exe", "\\:");
  TRegistryDouble value(registry_, "LastTX", 0);
  StoreRoot = RegistryRoot::kCurrentUser;
  StoreCompany = "Other";
  EXPECT_EQ(value.ValueName, "LastTX");
  EXPECT_EQ(value.KeyPath, "\\Software\\Ostrevan\\kestrane");
  EXPECT_EQ(value.RootKey, RegistryRoot::kLocalMachine);
  value.Save();
  EXPECT_TRUE(
      registry_.GetDouble(RegistryRoot::kLocalMachine, "\\Software\\Ostrevan\\kestrane", "LastTX"));
}

FakeRegistry::Value Binary(std::vector<unsigned char> data) {
  return {FakeRegistry::Type::kBinary, std::move(data)};
}

TEST_F(RegistryVariableTest, LoadsEightBinaryBytesOrKeepsTheDefault) {
  constexpr double kDefault = 7.5;
  const std::uint64_t kDefaultBits = ToBits(kDefault);
  struct Case {
    const char* name;
    bool key_exists;
    std::optional<FakeRegistry::Value> stored;
    std::uint64_t expected_bits;
  };
  const Case cases[] = {
      {"missing key", false, std::nullopt, kDefaultBits},
      {"missing value", true, std::nullopt, kDefaultBits},
      {"little-endian 41.7 widened", true, Binary({0x00, 0x00, 0x00, 0xa0, 0x99, 0xd9, 0x44, 0x40}),
       0x4044D999A0000000},
      {"negative", true, Binary({0, 0, 0, 0, 0, 0, 0x12, 0xc0}), ToBits(-4.5)},
      {"zero", true, Binary({0, 0, 0, 0, 0, 0, 0, 0}), 0},
      {"dword", true, FakeRegistry::Value{FakeRegistry::Type::kDword, {42, 0, 0, 0}}, kDefaultBits},
      {"dword of eight bytes", true,
       FakeRegistry::Value{FakeRegistry::Type::kDword, {0, 0, 0, 0, 0, 0, 0x12, 0xc0}},
       kDefaultBits},
      {"4 bytes", true, Binary({0, 0, 0x80, 0x3f}), kDefaultBits},
      {"16 bytes", true, Binary(std::vector<unsigned char>(16, 0x40)), kDefaultBits},
      {"empty", true, Binary({}), kDefaultBits},
      {"quiet NaN", true, Binary({0, 0, 0, 0, 0, 0, 0xf8, 0x7f}), kDefaultBits},
      {"signalling NaN", true, Binary({1, 0, 0, 0, 0, 0, 0xf0, 0x7f}), kDefaultBits},
      {"negative NaN", true, Binary({0, 0, 0, 0, 0, 0, 0xf8, 0xff}), kDefaultBits},
      {"infinity", true, Binary({0, 0, 0, 0, 0, 0, 0xf0, 0x7f}), 0x7FF0000000000000},
      {"negative infinity", true, Binary({0, 0, 0, 0, 0, 0, 0xf0, 0xff}), 0xFFF0000000000000},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    if (c.key_exists) registry.AddKey(RegistryRoot::kCurrentUser, kKey);
    if (c.stored) registry.Put(RegistryRoot::kCurrentUser, kKey, "LastTX", *c.stored);
    TRegistryDouble value(registry, "LastTX", kDefault);
    EXPECT_EQ(ToBits(value.Value), c.expected_bits) << c.name;
    EXPECT_EQ(registry.HasKey(RegistryRoot::kCurrentUser, kKey), c.key_exists) << c.name;
    EXPECT_EQ(registry.open_keys, 0) << c.name;
  }
}

TEST_F(RegistryVariableTest, LoadingTestsTheKeyThenReadsWithFullAccess) {
  registry_.PutDouble(RegistryRoot::kCurrentUser, kKey, "LastRX", 3.25);
  TRegistryDouble value(registry_, "LastRX", 0);
  EXPECT_EQ(value.Value, 3.25);
  const std::vector<std::string> expected = {
      "OpenForRead \\Software\\Velmarin\\probe",
      "Close",
      "OpenForFullAccess \\Software\\Velmarin\\probe",
      "QueryBinary LastRX 8",
      "Close",
  };
  EXPECT_EQ(registry_.calls, expected);
}

TEST_F(RegistryVariableTest, MissingKeyIsNeitherOpenedForWritingNorCreated) {
  TRegistryDateTime value(registry_, "LastReport", 0);
  EXPECT_EQ(value.Value, 0);
  EXPECT_EQ(registry_.calls, std::vector<std::string>{"OpenForRead \\Software\\Velmarin\\probe"});
  EXPECT_TRUE(registry_.empty());
}

TEST_F(RegistryVariableTest, KeyWithoutFullAccessLoadsTheDefault) {
  registry_.PutDouble(RegistryRoot::kCurrentUser, kKey, "LastRX", 3.25);
  registry_.deny_full_access = true;
  TRegistryDouble value(registry_, "LastRX", -1);
  EXPECT_EQ(value.Value, -1);
}

TEST_F(RegistryVariableTest, SaveCreatesTheKeyAndWritesLittleEndianBytes) {
  TRegistryDouble value(registry_, "LastTX", 0);
  registry_.calls.clear();
  value.Value = FromBits(0x4044D999A0000000);
  value.Save();
  const std::vector<std::string> expected = {
      "Create \\Software\\Velmarin\\probe",
      "SetBinary LastTX 8",
      "Close",
  };
  EXPECT_EQ(registry_.calls, expected);
  const std::optional<FakeRegistry::Value> stored =
      registry_.Get(RegistryRoot::kCurrentUser, kKey, "LastTX");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data,
            (std::vector<unsigned char>{0x00, 0x00, 0x00, 0xa0, 0x99, 0xd9, 0x44, 0x40}));
  EXPECT_EQ(registry_.open_keys, 0);
}

TEST_F(RegistryVariableTest, SavedValuesLoadBitForBit) {
  const double values[] = {0.0,
                           -0.0,
                           41.70000076293945,
                           -1e-310,
                           45292.000017465274,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::max()};
  for (const double saved : values) {
    TRegistryDouble writer(registry_, "Value", 0);
    writer.Value = saved;
    writer.Save();
    TRegistryDouble reader(registry_, "Value", 1);
    EXPECT_EQ(ToBits(reader.Value), ToBits(saved)) << saved;
  }
}

TEST_F(RegistryVariableTest, FailedSavesAreAbsorbed) {
  registry_.PutDouble(RegistryRoot::kCurrentUser, kKey, "LastTX", 2.0);
  TRegistryDouble value(registry_, "LastTX", 0);
  value.Value = 3.0;
  registry_.fail_set = true;
  value.Save();
  registry_.fail_set = false;
  registry_.fail_create = true;
  value.Save();
  EXPECT_EQ(registry_.GetDouble(RegistryRoot::kCurrentUser, kKey, "LastTX"), 2.0);
  EXPECT_EQ(value.Value, 3.0);
}

}  // namespace
