// Lock files in a folder beside the program's key: <key>.locks/<name>, held
// with flock(2), which the system releases when the process ends however it
// ends.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "store/registry_posix.h"
#include "store/session_lock.h"

namespace {

// How often a waiting run looks again: small beside a session's second or so.
constexpr std::chrono::milliseconds kRetryInterval{20};

class FileLock : public SessionLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override { close(fd_); }  // closing releases the lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

class FileLocks : public SessionLocks {
 public:
  FileLocks(std::string directory, bool machine_wide)
      : directory_(std::move(directory)), machine_wide_(machine_wide) {}

  std::unique_ptr<SessionLock> Acquire(const std::string& name, Deadline deadline,
                                       Outcome& outcome) override {
    outcome = Outcome::kUnavailable;
    // No absolute store folder (no home directory): nowhere to meet.
    if (directory_.empty() || directory_[0] != '/') return nullptr;
    if (!MakeDirectories(directory_, machine_wide_ ? 0755 : 0700)) return nullptr;
    const std::string path = directory_ + "/" + EncodeLockOrKeyName(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        machine_wide_ ? 0644 : 0600);
    if (fd < 0) return nullptr;
    auto lock = std::make_unique<FileLock>(fd);
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        outcome = Outcome::kHeld;
        return lock;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return nullptr;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        outcome = Outcome::kBusy;
        return nullptr;
      }
      std::this_thread::sleep_for(std::min<Deadline::duration>(kRetryInterval, deadline - now));
    }
  }

 private:
  std::string directory_;
  bool machine_wide_;
};

}  // namespace

std::unique_ptr<SessionLocks> NewSessionLocks(const std::string& location, bool machine_wide) {
  return std::make_unique<FileLocks>(location + ".locks", machine_wide);
}
