// The file store's own rules: file layout and form, names, modes, failures.
#include "store/registry_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/registry_variables.h"
#include "tests/store/fake_store.h"
#include "tests/store/temp_directory_posix.h"

namespace fs = std::filesystem;

namespace {

constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;
constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr char kKey[] = "\\Software\\Velmarin\\probe";
// Eight bytes written and expected back unchanged throughout these tests.
const unsigned char k41_7[8] = {0x00, 0x00, 0x00, 0xa0, 0x99, 0xd9, 0x44, 0x40};

// Reads the whole file as bytes. A missing file gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the file's whole content.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every file and directory under |root|, relative to it.
std::set<std::string> Tree(const std::string& root) {
  // recursive_directory_iterator throws if |root| does not exist, so callers pass a directory that
  // does.
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    entries.insert(fs::relative(entry.path(), root).string());
  }
  return entries;
}

class FileStoreTest : public testing::Test {
 protected:
  // Both roots are paths in the temporary directory that do not exist yet, so tests can see what
  // the store creates. The store location is set to match kKey, so the typed values resolve to
  // key_directory_.
  void SetUp() override {
    ASSERT_TRUE(directory_.valid());
    user_root_ = directory_.path() + "/state";
    machine_root_ = directory_.path() + "/lib";
    registry_ = NewFileRegistry(FileStoreRoot{user_root_, 0700, 0600},
                                FileStoreRoot{machine_root_, 0755, 0644});
    key_directory_ = user_root_ + "/Software/Velmarin/probe";
    StoreCompany = "Velmarin";
    StoreRoot = kUser;
    StoreBaseName = "probe";
  }

  // Writes |text| as the value file |name| of the program's key.
  void PlantValue(const std::string& name, const std::string& text) {
    // Writes bypass the store, so malformed or hand-made value files can be planted.
    fs::create_directories(key_directory_);
    WriteFile(key_directory_ + "/" + name, text);
  }

  // Opens with full access on each call. Returns false when the key or a valid value is missing.
  bool Query(const std::string& name, unsigned char (&bytes)[8]) {
    std::unique_ptr<RegistryKey> key = registry_->OpenForFullAccess(kUser, kKey);
    return key != nullptr && key->QueryBinary(name, bytes, sizeof bytes);
  }

  // The first member: it saves the location before SetUp changes it and is destroyed last.
  ScopedStoreLocation restore_;
  TempDirectory directory_;
  std::string user_root_;
  std::string machine_root_;
  std::string key_directory_;
  std::unique_ptr<Registry> registry_;
};

TEST(PerUserStoreDirectoryTest, FollowsTheXdgRules) {
  struct Case {
    const char* name;
    const char* xdg_state_home;
    const char* home;
    const char* expected;
  };
  // The cases give the following rule. XDG_STATE_HOME is used only when absolute. Otherwise HOME
  // followed by "/.local/state" is used. When HOME is missing, empty or relative, there is no
  // directory.
  const Case cases[] = {
      {"XDG_STATE_HOME set", "/var/state/me", "/home/me", "/var/state/me"},
      {"XDG_STATE_HOME unset", nullptr, "/home/me", "/home/me/.local/state"},
      {"XDG_STATE_HOME empty", "", "/home/me", "/home/me/.local/state"},
      {"XDG_STATE_HOME relative is ignored", "state", "/home/me", "/home/me/.local/state"},
      {"no home", nullptr, nullptr, ""},
      {"empty home", "", "", ""},
      {"relative home", nullptr, "me", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PerUserStoreDirectory(c.xdg_state_home, c.home), c.expected) << c.name;
  }
}

TEST(EncodeStoreNameTest, EveryNameIsOneFileName) {
  struct Case {
    std::string name;
    const char* encoded;
  };
  // The cases give the following rules. "%", "/" and control bytes become %XX. "." and ".." are
  // encoded whole, while "..." and ".hidden" stay as they are. An empty name becomes "%". Because
  // "%" is itself escaped, the name "%2E" cannot collide with the encoding of ".".
  const Case cases[] = {
      {"LastTX", "LastTX"},
      {"", "%"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {".hidden", ".hidden"},
      {"a/b", "a%2Fb"},
      {"../../etc", "..%2F..%2Fetc"},
      {"100%", "100%25"},
      {"%2E", "%252E"},
      {"%~tmp", "%25~tmp"},
      {std::string("nul\0byte", 8), "nul%00byte"},
      {"tab\tline\n", "tab%09line%0A"},
      {"back\\slash:colon", "back\\slash:colon"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeStoreName(c.name), c.encoded) << c.encoded;
  }
}

TEST_F(FileStoreTest, ValueIsOneHexLineInTheKeyDirectory) {
  std::unique_ptr<RegistryKey> key = registry_->Create(kUser, kKey);
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->SetBinary("LastTX", k41_7, 8));
  // A value is "hex:", then comma-separated lower-case byte pairs, then one line end.
  EXPECT_EQ(ReadFile(key_directory_ + "/LastTX"), "hex:00,00,00,a0,99,d9,44,40\n");
  const std::set<std::string> expected = {
      "Software", "Software/Velmarin", "Software/Velmarin/probe", "Software/Velmarin/probe/LastTX"};
  // Only the key's directories and the value file may remain after the write.
  EXPECT_EQ(Tree(user_root_), expected) << "no temporary file may stay behind";
}

TEST_F(FileStoreTest, NewDirectoriesAndFilesGetTheRootsModes) {
  // A zero mask lets the modes seen be the store's own, not ones cut down by the process's umask.
  const mode_t old_mask = umask(0);
  struct Case {
    RegistryRoot root;
    std::string directory;
    mode_t directory_mode;
    mode_t file_mode;
  };
  const Case cases[] = {{kUser, user_root_, 0700, 0600}, {kMachine, machine_root_, 0755, 0644}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    std::unique_ptr<RegistryKey> key = registry_->Create(c.root, kKey);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->SetBinary("LastTX", k41_7, 8));
    for (const std::string& path :
         {c.directory, c.directory + "/Software", c.directory + "/Software/Velmarin/probe"}) {
      struct stat info;
      ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
      // 07777 keeps the permission and special bits and drops the file-type bits.
      EXPECT_EQ(info.st_mode & 07777, c.directory_mode) << path;
    }
    struct stat info;
    ASSERT_EQ(stat((c.directory + "/Software/Velmarin/probe/LastTX").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.file_mode);
  }
  umask(old_mask);
}

TEST_F(FileStoreTest, ReadsOnlyAWellFormedLineOfTheRightSize) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // Accepted: lower- or upper-case digits, with LF, CRLF or no line end. Rejected: other type
  // prefixes, a wrong byte count, spaces, a trailing comma, single digits, a second line and any
  // trailing data.
  const Case cases[] = {
      {"as written", "hex:00,00,00,a0,99,d9,44,40\n", true},
      {"without a line end", "hex:00,00,00,a0,99,d9,44,40", true},
      {"with CR LF", "hex:00,00,00,a0,99,d9,44,40\r\n", true},
      {"upper-case digits", "hex:00,00,00,A0,99,D9,44,40\n", true},
      {"dword", "dword:0000002a\n", false},
      {"string", "\"41.7\"\n", false},
      {"other binary type", "hex(3):00,00,00,a0,99,d9,44,40\n", false},
      {"4 bytes", "hex:00,00,80,3f\n", false},
      {"16 bytes", "hex:00,00,00,a0,99,d9,44,40,00,00,00,a0,99,d9,44,40\n", false},
      {"empty data", "hex:\n", false},
      {"empty file", "", false},
      {"trailing comma", "hex:00,00,00,a0,99,d9,44,40,\n", false},
      {"spaces", "hex: 00,00,00,a0,99,d9,44,40\n", false},
      {"single digits", "hex:0,0,0,a0,99,d9,44,40,0\n", false},
      {"not hex", "hex:00,00,00,a0,99,d9,44,4g\n", false},
      {"two lines", "hex:00,00,00,a0,99,d9,44,40\nhex:00,00,00,a0,99,d9,44,40\n", false},
      {"upper-case type", "HEX:00,00,00,a0,99,d9,44,40\n", false},
      {"a valid line then a huge tail",
       "hex:00,00,00,a0,99,d9,44,40\n" + std::string(1 << 20, '\n'), false},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same value file.
    PlantValue("LastTX", c.text);
    // Zeroed first, so the memcmp below shows the value bytes were really copied.
    unsigned char bytes[8] = {};
    EXPECT_EQ(Query("LastTX", bytes), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(std::memcmp(bytes, k41_7, 8), 0) << c.name;
    }
  }
}

TEST_F(FileStoreTest, OnlyRegularFilesAreValues) {
  fs::create_directories(key_directory_ + "/Directory");
  ASSERT_EQ(mkfifo((key_directory_ + "/Fifo").c_str(), 0600), 0);
  // A link to a device must not read as a value.
  ASSERT_EQ(symlink("/dev/zero", (key_directory_ + "/Device").c_str()), 0);
  unsigned char bytes[8];
  // A FIFO without a writer must not block the read.
  for (const char* name : {"Directory", "Fifo", "Device", "Missing"}) {
    EXPECT_FALSE(Query(name, bytes)) << name;
  }
}

TEST_F(FileStoreTest, LoadingNeverCreatesAnything) {
  // With no root directory, loading gives the default and creates nothing.
  TRegistryDouble missing_root(*registry_, "LastTX", 1.5);
  EXPECT_EQ(missing_root.Value, 1.5);
  EXPECT_FALSE(fs::exists(user_root_));

  // With the parents present but no key directory, the key directory must still not appear.
  fs::create_directories(user_root_ + "/Software/Velmarin");
  TRegistryDouble missing_key(*registry_, "LastTX", 1.5);
  EXPECT_EQ(missing_key.Value, 1.5);
  EXPECT_FALSE(fs::exists(key_directory_));
}

TEST_F(FileStoreTest, NamesNeverLeaveTheirKeyDirectory) {
  // Each name maps to one file inside the key directory. Reading each original name back shows
  // that encoding works the same way for reads and writes.
  const std::string names[] = {"..", ".", "", "../../escape", "a/b", "/abs", "%2E%2E", "x\n"};
  std::unique_ptr<RegistryKey> key = registry_->Create(kUser, kKey);
  ASSERT_NE(key, nullptr);
  for (const std::string& name : names) EXPECT_TRUE(key->SetBinary(name, k41_7, 8)) << name;
  std::set<std::string> expected = {"state", "state/Software", "state/Software/Velmarin",
                                    "state/Software/Velmarin/probe"};
  for (const char* file :
       {"%2E%2E", "%2E", "%", "..%2F..%2Fescape", "a%2Fb", "%2Fabs", "%252E%252E", "x%0A"}) {
    expected.insert(std::string("state/Software/Velmarin/probe/") + file);
  }
  EXPECT_EQ(Tree(directory_.path()), expected);
  for (const std::string& name : names) {
    unsigned char bytes[8] = {};
    EXPECT_TRUE(Query(name, bytes)) << name;
  }
}

TEST_F(FileStoreTest, KeyComponentsAreEncodedToo) {
  // Key components are encoded like names. ".." becomes %2E%2E and "a/b" becomes a%2Fb. The
  // trailing backslash gives an empty last component, which becomes "%".
  ASSERT_NE(registry_->Create(kUser, "\\Software\\..\\a/b\\"), nullptr);
  const std::set<std::string> expected = {"state", "state/Software", "state/Software/%2E%2E",
                                          "state/Software/%2E%2E/a%2Fb",
                                          "state/Software/%2E%2E/a%2Fb/%"};
  EXPECT_EQ(Tree(directory_.path()), expected);
}

// Runs |check| as an ordinary user when the tests run as root, whose rights
// no permission bits restrict. |check| returns what went wrong, or nothing.
std::string AsOrdinaryUser(const std::function<std::string()>& check) {
  // A non-root run has ordinary rights already, so the check runs in this process.
  if (geteuid() != 0) return check();
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = fork();
  // In the child, supplementary groups go first and the group id before the user id, because once
  // the user id is dropped the process can no longer change them. _exit skips the parent's exit
  // handlers and stream flushing in the copied process.
  if (child == 0) {
    close(pipe_ends[0]);
    std::string result = "cannot become an ordinary user";
    // The check runs only if every switch to ids 65534 succeeded. Otherwise the child reports that
    // it could not switch.
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) result = check();
    if (write(pipe_ends[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  // Closing the parent's write end lets read see end of file once the child exits.
  close(pipe_ends[1]);
  std::string result;
  char buffer[256];
  ssize_t got;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) result.append(buffer, got);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal, or one that exited with a failed pipe write, counts as failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the check did not finish";
  return result;
}

TEST_F(FileStoreTest, KeyWithoutWriteRightsLoadsDefaultsAndKeepsItsValues) {
  // 0755 on the temporary directory lets another user reach the roots below it.
  ASSERT_EQ(chmod(directory_.path().c_str(), 0755), 0);
  PlantValue("LastTX", "hex:00,00,00,a0,99,d9,44,40\n");
  fs::permissions(user_root_, fs::perms(0755));
  for (const char* path : {"/Software", "/Software/Velmarin", "/Software/Velmarin/probe"}) {
    // Readable but not writable: OpenForRead must work and OpenForFullAccess must be refused.
    // TRegistryDouble is expected to load only through a full-access key, so it keeps 1.5, and
    // Save changes nothing.
    fs::permissions(user_root_ + path, fs::perms(0555));
  }
  const std::string failure = AsOrdinaryUser([&]() -> std::string {
    if (registry_->OpenForRead(kUser, kKey) == nullptr) return "the key cannot be read";
    if (registry_->OpenForFullAccess(kUser, kKey) != nullptr) return "full access was granted";
    TRegistryDouble value(*registry_, "LastTX", 1.5);
    if (value.Value != 1.5) return "the value loaded without full access";
    value.Value = 2.5;
    value.Save();
    return std::string();
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadFile(key_directory_ + "/LastTX"), "hex:00,00,00,a0,99,d9,44,40\n");
  // Only LastTX remains, so the refused save left no temporary file.
  EXPECT_EQ(Tree(key_directory_).size(), 1u);
}

TEST_F(FileStoreTest, UnreadableKeyCountsAsMissing) {
  ASSERT_EQ(chmod(directory_.path().c_str(), 0755), 0);
  PlantValue("LastTX", "hex:00,00,00,a0,99,d9,44,40\n");
  fs::permissions(user_root_, fs::perms(0755));
  fs::permissions(user_root_ + "/Software", fs::perms(0755));
  fs::permissions(user_root_ + "/Software/Velmarin", fs::perms(0755));
  // Another user gets search only, no read, so the value file can be reached by name but the
  // directory cannot be listed.
  fs::permissions(key_directory_, fs::perms(0311));  // searchable, not listable
  const std::string failure = AsOrdinaryUser([&]() -> std::string {
    if (registry_->OpenForRead(kUser, kKey) != nullptr) return "an unreadable key opened";
    TRegistryDouble value(*registry_, "LastTX", 1.5);
    if (value.Value != 1.5) return "the value loaded from an unreadable key";
    return std::string();
  });
  EXPECT_EQ(failure, "");
}

// The value must keep its old content when a write fails part way.
TEST_F(FileStoreTest, FailedWriteKeepsTheOldValueAndLeavesNoTemporaryFile) {
  std::unique_ptr<RegistryKey> key = registry_->Create(kUser, kKey);
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->SetBinary("LastTX", k41_7, 8));
  const unsigned char other[8] = {1, 2, 3, 4, 5, 6, 7, 8};

  // A file size limit makes the write stop part way, as a full disk would.
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // SIGXFSZ is ignored so that crossing the limit makes the write fail with an error instead of
  // ending the test process.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // The 10-byte limit is shorter than the value's line, so the new file cannot be completed.
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = key->SetBinary("LastTX", other, 8);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(key_directory_ + "/LastTX"), "hex:00,00,00,a0,99,d9,44,40\n");
  // The old text and a lone LastTX file show that the value is replaced only by a complete write,
  // and that the partial file was removed.
  EXPECT_EQ(Tree(key_directory_), std::set<std::string>{"LastTX"});
}

TEST_F(FileStoreTest, TemporaryFilesNeverShadowValues) {
  // A leftover of a write that was cut short is not a value.
  PlantValue("%~0123456789abcdef", "hex:00,00,00,a0,99,d9,44,40\n");
  unsigned char bytes[8];
  EXPECT_FALSE(Query("%~0123456789abcdef", bytes));
  std::unique_ptr<RegistryKey> key = registry_->OpenForFullAccess(kUser, kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->SetBinary("%~0123456789abcdef", k41_7, 8));
  // Writing a name of that form lands at "%25~…". Temporary names and stored names never meet.
  EXPECT_TRUE(fs::exists(key_directory_ + "/%25~0123456789abcdef"));
}

TEST(RunningExecutablePathTest, IsTheAbsolutePathOfThisTest) {
  const std::string path = RunningExecutablePath();
  EXPECT_EQ(path.front(), '/');
  // FileNameOf with kPathDelimiters gives the last path component, here the test binary's name.
  EXPECT_EQ(FileNameOf(path, kPathDelimiters), "store_tests");
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace
