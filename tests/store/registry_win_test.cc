// The registry store against the real registry, in a scratch key per process.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "store/registry.h"
#include "store/registry_variables.h"

namespace {

constexpr wchar_t kScratchParent[] = L"Software\\modemprobe-tests";

std::string ScratchName() { return "p" + std::to_string(GetCurrentProcessId()); }

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

HKEY RootHandle(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

class RegistryWinTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      const std::wstring scratch = std::wstring(kScratchParent) + L"\\" + Wide(ScratchName());
      RegDeleteTreeW(root, scratch.c_str());
      RegDeleteKeyW(root, kScratchParent);  // Only goes when empty.
    }
  }

  // "\Software\modemprobe-tests\p<pid>" + |below|.
  static std::string ScratchPath(const std::string& below = "") {
    return "\\Software\\modemprobe-tests\\" + ScratchName() + below;
  }

  static bool KeyExists(RegistryRoot root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(RootHandle(root), Wide(path.substr(1)).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }

  // Writes a value of any type behind the store's back.
  static void PutRaw(const std::string& path, const wchar_t* name, DWORD type,
                     const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path.substr(1)).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  std::unique_ptr<Registry> registry_ = NewSystemRegistry();
};

TEST_F(RegistryWinTest, OpeningAMissingKeyFailsAndCreatesNothing) {
  const std::string path = ScratchPath("\\missing");
  for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
    SCOPED_TRACE(root == RegistryRoot::kCurrentUser ? "HKCU" : "HKLM");
    EXPECT_EQ(registry_->OpenForRead(root, path), nullptr);
    EXPECT_EQ(registry_->OpenForFullAccess(root, path), nullptr);
    EXPECT_FALSE(KeyExists(root, path));
  }
}

TEST_F(RegistryWinTest, CreateMakesParentsAndWritesEightBinaryBytes) {
  const unsigned char bytes[8] = {0x00, 0x00, 0x00, 0x60, 0x66, 0xD9, 0x44, 0x40};
  const std::string path = ScratchPath("\\Company\\program");
  for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
    SCOPED_TRACE(root == RegistryRoot::kCurrentUser ? "HKCU" : "HKLM");
    {
      std::unique_ptr<RegistryKey> key = registry_->Create(root, path);
      ASSERT_NE(key, nullptr);
      EXPECT_TRUE(key->SetBinary("LastTX", bytes, sizeof(bytes)));
    }

    // The system sees REG_BINARY of exactly those 8 bytes.
    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExW(RootHandle(root), Wide(path.substr(1)).c_str(), 0, KEY_READ, &raw),
              ERROR_SUCCESS);
    BYTE stored[16] = {};
    DWORD type = 0;
    DWORD size = sizeof(stored);
    EXPECT_EQ(RegQueryValueExW(raw, L"LastTX", nullptr, &type, stored, &size), ERROR_SUCCESS);
    RegCloseKey(raw);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(size, 8u);
    EXPECT_EQ(std::memcmp(stored, bytes, 8), 0);

    // And both opens read it back.
    ASSERT_NE(registry_->OpenForRead(root, path), nullptr);
    std::unique_ptr<RegistryKey> key = registry_->OpenForFullAccess(root, path);
    ASSERT_NE(key, nullptr);
    unsigned char read[8] = {};
    EXPECT_TRUE(key->QueryBinary("LastTX", read, sizeof(read)));
    EXPECT_EQ(std::memcmp(read, bytes, 8), 0);
  }
}

TEST_F(RegistryWinTest, QueryBinaryWantsBinaryOfExactlyTheSize) {
  const std::string path = ScratchPath();
  const struct {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> data;
    bool taken;
  } cases[] = {
      {L"binary8", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {L"binary4", REG_BINARY, {1, 2, 3, 4}, false},
      {L"binary16", REG_BINARY, std::vector<BYTE>(16, 7), false},
      {L"binary0", REG_BINARY, {}, false},
      {L"dword", REG_DWORD, {1, 0, 0, 0}, false},
      {L"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}, false},
      {L"text", REG_SZ, {'4', 0, '2', 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) PutRaw(path, c.name, c.type, c.data);

  std::unique_ptr<RegistryKey> key = registry_->OpenForFullAccess(RegistryRoot::kCurrentUser, path);
  ASSERT_NE(key, nullptr);
  for (const auto& c : cases) {
    const std::string name(c.name, c.name + std::wcslen(c.name));
    SCOPED_TRACE(name);
    unsigned char read[8];
    std::memset(read, 0xAA, sizeof(read));
    EXPECT_EQ(key->QueryBinary(name, read, sizeof(read)), c.taken);
    if (c.taken) {
      EXPECT_EQ(std::memcmp(read, c.data.data(), 8), 0);
    } else {
      EXPECT_EQ(read[0], 0xAA) << "a failed read must not touch the output";
    }
  }
  unsigned char read[8];
  EXPECT_FALSE(key->QueryBinary("absent", read, sizeof(read)));
}

TEST_F(RegistryWinTest, StoredDoublesLiveInTheRealRegistry) {
  const std::string saved_company = StoreCompany;
  const std::string saved_base_name = StoreBaseName;
  StoreCompany = "modemprobe-tests";
  StoreBaseName = ScratchName();
  {
    TRegistryDouble fresh(*registry_, "LastTX", 0);
    EXPECT_EQ(fresh.Value, 0);
    EXPECT_FALSE(KeyExists(RegistryRoot::kCurrentUser, ScratchPath())) << "loading created it";

    fresh.Value = static_cast<double>(41.7f);
    fresh.Save();
    TRegistryDouble loaded(*registry_, "LastTX", 0);
    EXPECT_EQ(loaded.Value, static_cast<double>(41.7f));

    // A NaN pattern gives the default; an infinity loads as it is.
    PutRaw(ScratchPath(), L"nan", REG_BINARY, {1, 0, 0, 0, 0, 0, 0xF8, 0x7F});
    PutRaw(ScratchPath(), L"inf", REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF0, 0xFF});
    EXPECT_EQ(TRegistryDouble(*registry_, "nan", 5).Value, 5);
    EXPECT_EQ(TRegistryDouble(*registry_, "inf", 5).Value,
              -std::numeric_limits<double>::infinity());
  }
  StoreCompany = saved_company;
  StoreBaseName = saved_base_name;
}

TEST(RunningExecutablePathTest, IsTheFullPathOfThisProgram) {
  const std::string path = RunningExecutablePath();
  SCOPED_TRACE(path);
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << "not a full path";
  EXPECT_EQ(FileNameOf(path, kPathDelimiters), "store_tests.exe");
}

}  // namespace
