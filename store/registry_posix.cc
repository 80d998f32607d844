#include "store/registry_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// Store layout. A key "\Software\Company\program" under a root is the
// directory <root>/Software/Company/program; a value is a file in the key's
// directory holding one line in registry-export form, "hex:" and the bytes as
// lower-case hex pairs separated by commas, e.g. "hex:00,00,00,00,00,d0,44,40".
// Reading also takes upper-case digits and a CR LF or missing line end, as a
// hand-edited file may have; any other content is a value of another type.
// A leading '\' only marks the key path as absolute from the root.
//
// Names. Every key component and value name becomes exactly one file name, so
// no name can reach outside its key: '%', '/' and bytes below 0x20 (NUL
// included) are written %XX in upper-case hex, "." and ".." become "%2E" and
// "%2E%2E", and the empty name becomes "%". Encoded names therefore never
// start with "%~", which is the prefix of the temporary files of a write.
//
// Writes. A value is written to a fresh temporary file in the same directory
// and renamed over the old file, so a reader sees the old value or the new
// one, never a part of one. Like a registry value, it reaches the disk when
// the system gets round to it: nothing is synced, so a run never waits on the
// disk. A crash or power cut may lose the last few values written, or leave
// a value file empty or short; such a file is no value, which reads as 0
// (and a LastReport of 0 makes every stored reading stale).

const char kPathDelimiters[] = "/";

namespace {

constexpr char kTemporaryPrefix[] = "%~";
constexpr int kTemporaryNameAttempts = 64;
// A save takes milliseconds; a temporary file this old was left by a writer
// that was killed before its rename, and nobody else will remove it.
constexpr time_t kStaleTemporarySeconds = 10 * 60;
// The store holds a few small numbers and the counter histories (16 KiB);
// a bigger value is not one of ours.
constexpr std::size_t kLargestValueSize = 16384;
constexpr std::size_t kLongestExecutablePath = 1 << 16;

class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ScopedFd(ScopedFd&& other) noexcept : fd_(other.release()) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ~ScopedFd() { reset(); }

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Removes a temporary file unless it was renamed into place.
class TemporaryFileRemover {
 public:
  TemporaryFileRemover(int directory, std::string name)
      : directory_(directory), name_(std::move(name)) {}
  ~TemporaryFileRemover() {
    if (!name_.empty()) unlinkat(directory_, name_.c_str(), 0);
  }
  void Keep() { name_.clear(); }

 private:
  int directory_;
  std::string name_;
};

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::vector<std::string> KeyComponents(const std::string& path) {
  std::vector<std::string> components;
  std::size_t begin = (!path.empty() && path[0] == '\\') ? 1 : 0;
  if (begin == path.size()) return components;  // the root itself
  while (true) {
    const std::size_t end = path.find('\\', begin);
    components.push_back(EncodeStoreName(path.substr(begin, end - begin)));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return components;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HexLine(const unsigned char* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string line = "hex:";
  for (std::size_t i = 0; i < size; ++i) {
    if (i > 0) line += ',';
    line += kDigits[bytes[i] >> 4];
    line += kDigits[bytes[i] & 0xF];
  }
  line += '\n';
  return line;
}

// The most a valid line of |size| bytes can take: "hex:", the pairs and
// commas, and a line end of up to two characters.
std::size_t LongestHexLine(std::size_t size) { return 4 + 3 * size + 2; }

bool ParseHexLine(std::string_view line, unsigned char* bytes, std::size_t size) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  constexpr std::string_view kBinaryType = "hex:";
  if (line.substr(0, kBinaryType.size()) != kBinaryType) return false;
  line.remove_prefix(kBinaryType.size());
  if (size == 0) return line.empty();
  if (line.size() != 3 * size - 1) return false;
  for (std::size_t i = 0; i < size; ++i) {
    const int high = Hex(line[3 * i]);
    const int low = Hex(line[3 * i + 1]);
    if (high < 0 || low < 0) return false;
    if (i + 1 < size && line[3 * i + 2] != ',') return false;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

// Reads at most |limit| bytes; more than that in the file is a failure.
bool ReadBounded(int fd, std::size_t limit, std::string& text) {
  text.assign(limit + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t got = read(fd, &text[length], text.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  if (length > limit) return false;
  text.resize(length);
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    written += static_cast<std::size_t>(put);
  }
  return true;
}

std::uint64_t MixBits(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Creates a new file with a name no other writer holds (O_EXCL decides).
ScopedFd CreateTemporaryFile(int directory, mode_t mode, std::string& name) {
  static std::uint64_t sequence = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = (static_cast<std::uint64_t>(getpid()) << 32) ^
                       static_cast<std::uint64_t>(now.tv_sec) * 1000000007ull ^
                       static_cast<std::uint64_t>(now.tv_nsec);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    seed = MixBits(seed + ++sequence);
    static const char kDigits[] = "0123456789abcdef";
    name = kTemporaryPrefix;
    for (int i = 0; i < 16; ++i) name += kDigits[(seed >> (4 * i)) & 0xF];
    ScopedFd file(openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.valid()) return file;
    if (errno != EEXIST) break;
  }
  name.clear();
  return ScopedFd();
}

// Removes the temporary files of killed writers, so that a key does not grow
// without bound. A young one may belong to a writer still at work.
void RemoveStaleTemporaryFiles(int directory) {
  const int listing_fd = dup(directory);
  if (listing_fd < 0) return;
  DIR* listing = fdopendir(listing_fd);
  if (listing == nullptr) {
    close(listing_fd);
    return;
  }
  const time_t stale_before = time(nullptr) - kStaleTemporarySeconds;
  while (const dirent* entry = readdir(listing)) {
    if (std::strncmp(entry->d_name, kTemporaryPrefix, sizeof(kTemporaryPrefix) - 1) != 0) continue;
    struct stat info;
    if (fstatat(directory, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_mtime < stale_before) {
      unlinkat(directory, entry->d_name, 0);
    }
  }
  closedir(listing);
}

class FileKey : public RegistryKey {
 public:
  FileKey(ScopedFd directory, mode_t file_mode)
      : directory_(std::move(directory)), file_mode_(file_mode) {}

  bool QueryBinary(const std::string& name, void* data, std::size_t size) override {
    if (size > kLargestValueSize) return false;
    // Non-blocking so that a FIFO planted under a value's name cannot hang us.
    ScopedFd file(openat(directory_.get(), EncodeStoreName(name).c_str(),
                         O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::string line;
    if (!ReadBounded(file.get(), LongestHexLine(size), line)) return false;
    std::vector<unsigned char> bytes(size);
    if (!ParseHexLine(line, bytes.data(), size)) return false;
    if (size > 0) std::memcpy(data, bytes.data(), size);
    return true;
  }

  bool SetBinary(const std::string& name, const void* data, std::size_t size) override {
    if (size > kLargestValueSize) return false;
    const std::string line = HexLine(static_cast<const unsigned char*>(data), size);
    RemoveStaleTemporaryFiles(directory_.get());
    std::string temporary_name;
    ScopedFd file = CreateTemporaryFile(directory_.get(), file_mode_, temporary_name);
    if (!file.valid()) return false;
    TemporaryFileRemover remover(directory_.get(), temporary_name);
    if (!WriteAll(file.get(), line)) return false;
    if (close(file.release()) != 0) return false;
    if (renameat(directory_.get(), temporary_name.c_str(), directory_.get(),
                 EncodeStoreName(name).c_str()) != 0) {
      return false;
    }
    remover.Keep();
    return true;
  }

 private:
  ScopedFd directory_;
  mode_t file_mode_;
};

class FileRegistry : public Registry {
 public:
  FileRegistry(FileStoreRoot current_user, FileStoreRoot local_machine)
      : current_user_(std::move(current_user)), local_machine_(std::move(local_machine)) {}

  std::unique_ptr<RegistryKey> OpenForRead(RegistryRoot root, const std::string& path) override {
    const FileStoreRoot& store = Root(root);
    if (store.directory.empty()) return nullptr;
    ScopedFd directory = OpenDirectory(KeyDirectory(store, path));
    if (!directory.valid()) return nullptr;
    return std::make_unique<FileKey>(std::move(directory), store.file_mode);
  }

  std::unique_ptr<RegistryKey> OpenForFullAccess(RegistryRoot root,
                                                 const std::string& path) override {
    const FileStoreRoot& store = Root(root);
    if (store.directory.empty()) return nullptr;
    ScopedFd directory = OpenDirectory(KeyDirectory(store, path));
    // Full access: list, search and change the key, with this process's rights.
    if (!directory.valid() ||
        faccessat(directory.get(), ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
      return nullptr;
    }
    return std::make_unique<FileKey>(std::move(directory), store.file_mode);
  }

  std::unique_ptr<RegistryKey> Create(RegistryRoot root, const std::string& path) override {
    const FileStoreRoot& store = Root(root);
    if (store.directory.empty()) return nullptr;
    if (!MakeDirectories(KeyDirectory(store, path), store.directory_mode)) return nullptr;
    return OpenForFullAccess(root, path);
  }

  std::string Location(RegistryRoot root, const std::string& path) const override {
    const FileStoreRoot& store = Root(root);
    return store.directory.empty() ? std::string("(no home directory)") : KeyDirectory(store, path);
  }

 private:
  const FileStoreRoot& Root(RegistryRoot root) const {
    return root == RegistryRoot::kLocalMachine ? local_machine_ : current_user_;
  }

  static std::string KeyDirectory(const FileStoreRoot& store, const std::string& path) {
    std::string directory = store.directory;
    for (const std::string& component : KeyComponents(path)) directory += "/" + component;
    return directory;
  }

  static ScopedFd OpenDirectory(const std::string& path) {
    return ScopedFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }

  FileStoreRoot current_user_;
  FileStoreRoot local_machine_;
};

// $HOME when it is absolute, else the home directory of the account.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (int attempt = 0; attempt < 8; ++attempt) {
    passwd entry;
    passwd* found = nullptr;
    const int error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || !IsAbsolute(found->pw_dir)) return std::string();
    return found->pw_dir;
  }
  return std::string();
}

}  // namespace

bool MakeDirectories(const std::string& path, mode_t mode) {
  // After the first run the key exists, and one call says so.
  if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return true;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::string EncodeStoreName(std::string_view name) {
  if (name.empty()) return "%";
  if (name == ".") return "%2E";
  if (name == "..") return "%2E%2E";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '%' || c == '/' || byte < 0x20) {
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 0xF];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string PerUserStoreDirectory(const char* xdg_state_home, const char* home) {
  // A relative XDG_STATE_HOME is invalid and ignored.
  if (IsAbsolute(xdg_state_home)) return xdg_state_home;
  if (IsAbsolute(home)) return std::string(home) + "/.local/state";
  return std::string();
}

std::unique_ptr<Registry> NewFileRegistry(FileStoreRoot current_user, FileStoreRoot local_machine) {
  return std::make_unique<FileRegistry>(std::move(current_user), std::move(local_machine));
}

std::unique_ptr<Registry> NewSystemRegistry() {
  const std::string home = HomeDirectory();
  return NewFileRegistry(
      FileStoreRoot{PerUserStoreDirectory(std::getenv("XDG_STATE_HOME"), home.c_str()), 0700, 0600},
      FileStoreRoot{"/var/lib", 0755, 0644});
}

std::string RunningExecutablePath() {
  for (std::size_t size = 256; size <= kLongestExecutablePath; size *= 2) {
    std::string path(size, '\0');
    const ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      // An executable replaced while it runs (an upgrade) still has its name.
      constexpr std::string_view kDeleted = " (deleted)";
      struct stat info;
      if (path.size() > kDeleted.size() &&
          std::string_view(path).substr(path.size() - kDeleted.size()) == kDeleted &&
          stat(path.c_str(), &info) != 0) {
        path.resize(path.size() - kDeleted.size());
      }
      return path;
    }
  }
  return std::string();
}
