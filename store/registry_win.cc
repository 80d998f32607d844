// The store in the Windows registry, through advapi32.
#include <windows.h>

#include <cstring>
#include <vector>

#include "modem/wide_text_win.h"
#include "store/registry.h"

const char kPathDelimiters[] = "\\:";

namespace {

// Standard read rights, query value, enumerate subkeys: enough to tell that
// the key exists.
constexpr REGSAM kExistenceTestAccess =
    STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

HKEY RootHandle(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The system takes paths relative to the root, without the leading '\'.
std::wstring RelativePath(const std::string& path) {
  std::string_view relative = path;
  if (!relative.empty() && relative.front() == '\\') relative.remove_prefix(1);
  return Utf8ToWide(relative);
}

class WinRegistryKey : public RegistryKey {
 public:
  explicit WinRegistryKey(HKEY key) : key_(key) {}
  ~WinRegistryKey() override { RegCloseKey(key_); }
  WinRegistryKey(const WinRegistryKey&) = delete;
  WinRegistryKey& operator=(const WinRegistryKey&) = delete;

  bool QueryBinary(const std::string& name, void* data, std::size_t size) override {
    // One byte more than wanted tells a longer value from an exact fit.
    std::vector<BYTE> value(size + 1);
    DWORD type = REG_NONE;
    DWORD value_size = static_cast<DWORD>(value.size());
    const std::wstring wide_name = Utf8ToWide(name);
    if (RegQueryValueExW(key_, wide_name.c_str(), nullptr, &type, value.data(), &value_size) !=
        ERROR_SUCCESS) {
      return false;
    }
    if (type != REG_BINARY || value_size != size) return false;
    std::memcpy(data, value.data(), size);
    return true;
  }

  bool SetBinary(const std::string& name, const void* data, std::size_t size) override {
    const std::wstring wide_name = Utf8ToWide(name);
    return RegSetValueExW(key_, wide_name.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size)) == ERROR_SUCCESS;
  }

 private:
  HKEY key_;
};

std::unique_ptr<RegistryKey> OpenKey(RegistryRoot root, const std::string& path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(RootHandle(root), RelativePath(path).c_str(), 0, access, &key) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return std::make_unique<WinRegistryKey>(key);
}

class WinRegistry : public Registry {
 public:
  std::unique_ptr<RegistryKey> OpenForRead(RegistryRoot root, const std::string& path) override {
    return OpenKey(root, path, kExistenceTestAccess);
  }

  std::unique_ptr<RegistryKey> OpenForFullAccess(RegistryRoot root,
                                                 const std::string& path) override {
    return OpenKey(root, path, KEY_ALL_ACCESS);
  }

  std::unique_ptr<RegistryKey> Create(RegistryRoot root, const std::string& path) override {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Creates missing parents too.
    if (RegCreateKeyExW(RootHandle(root), RelativePath(path).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
      return nullptr;
    }
    return std::make_unique<WinRegistryKey>(key);
  }
};

}  // namespace

std::unique_ptr<Registry> NewSystemRegistry() { return std::make_unique<WinRegistry>(); }

std::string RunningExecutablePath() {
  // The path can exceed MAX_PATH; a full buffer means it may have been cut.
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return std::string();
    if (length < size) return WideToUtf8(std::wstring_view(path.data(), length));
    if (path.size() >= 32768) return std::string();  // Longer than any Windows path.
    path.resize(path.size() * 2);
  }
}
