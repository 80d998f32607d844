// The text of a stored value's file, which anything with access to the store
// may have written, through the file store and a stored double's load.
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "store/registry.h"
#include "store/registry_posix.h"
#include "store/registry_variables.h"
#include "store/utils.h"

namespace {

constexpr char kKeyPath[] = "\\Software\\Velmarin\\fuzz";
constexpr char kValueName[] = "LastTX";
constexpr char kCopyName[] = "Copy";
constexpr double kDefault = 7.25;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// A private store root for the whole fuzzing process, removed at exit.
class StoreDirectory {
 public:
  StoreDirectory() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/modemprobe-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(&pattern[0]) != nullptr);
    root_ = pattern;
    registry_ = NewFileRegistry(FileStoreRoot{root_, 0700, 0600}, FileStoreRoot{"", 0755, 0644});
    StoreCompany = "Velmarin";
    StoreRoot = RegistryRoot::kCurrentUser;
    StoreBaseName = "fuzz";
    FUZZ_CHECK(registry_->Create(RegistryRoot::kCurrentUser, kKeyPath) != nullptr);
    key_directory_ = root_ + "/Software/Velmarin/fuzz/";
  }
  ~StoreDirectory() { nftw(root_.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS); }

  Registry& registry() { return *registry_; }

  void WriteValueFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen((key_directory_ + name).c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
  }

  std::string ReadValueFile(const std::string& name) {
    std::string text;
    std::FILE* file = std::fopen((key_directory_ + name).c_str(), "rb");
    FUZZ_CHECK(file != nullptr);
    char chunk[256];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
      text.append(chunk, got);
    }
    std::fclose(file);
    return text;
  }

 private:
  std::string root_;
  std::string key_directory_;
  std::unique_ptr<Registry> registry_;
};

StoreDirectory* store;

void RemoveStore() { delete store; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  store = new StoreDirectory;
  std::atexit(RemoveStore);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  store->WriteValueFile(kValueName, data, size);
  Registry& registry = store->registry();

  std::unique_ptr<RegistryKey> key =
      registry.OpenForFullAccess(RegistryRoot::kCurrentUser, kKeyPath);
  FUZZ_CHECK(key != nullptr);
  unsigned char bytes[8];
  const bool read = key->QueryBinary(kValueName, bytes, sizeof bytes);
  unsigned char other_size[16];
  key->QueryBinary(kValueName, other_size, 4);
  key->QueryBinary(kValueName, other_size, 16);

  // Loading as the run does: the value read, unless it is missing, malformed
  // or NaN, in which case the default.
  const TRegistryDouble loaded(registry, kValueName, kDefault);
  if (!read) {
    FUZZ_CHECK(loaded.Value == kDefault);
    return 0;
  }
  double stored;
  std::memcpy(&stored, bytes, sizeof stored);  // little-endian host
  if (IsNaN(stored)) {
    FUZZ_CHECK(loaded.Value == kDefault);
  } else {
    FUZZ_CHECK(std::memcmp(&loaded.Value, &stored, sizeof stored) == 0);
  }

  // What was read, written back, is the canonical line and reads the same.
  FUZZ_CHECK(key->SetBinary(kCopyName, bytes, sizeof bytes));
  const std::string canonical = store->ReadValueFile(kCopyName);
  FUZZ_CHECK(canonical.size() == 28 && canonical.compare(0, 4, "hex:") == 0 &&
             canonical.back() == '\n');
  unsigned char again[8];
  FUZZ_CHECK(key->QueryBinary(kCopyName, again, sizeof again));
  FUZZ_CHECK(std::memcmp(again, bytes, sizeof bytes) == 0);
  return 0;
}
