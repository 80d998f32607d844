// Named mutexes, one per store and name: "Global\modemprobe-session-" and
// the SHA-256 of the store's location and the name, in hex (a mutex name may
// hold no '\' and is at most MAX_PATH long). A process that may not create
// a global name (a plain user outside session 0) uses its session's
// namespace. The system releases a mutex its owner left by ending; the next
// waiter is then given it as abandoned, which is as good here.
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "modem/crypto.h"
#include "modem/wide_text_win.h"
#include "store/session_lock.h"

namespace {

class MutexLock : public SessionLock {
 public:
  explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  HANDLE mutex_;
};

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  HANDLE handle_;
};

HANDLE OpenNamedMutex(const std::string& id) {
  for (const char* space : {"Global\\", "Local\\"}) {
    const std::wstring name = Utf8ToWide(std::string(space) + "modemprobe-session-" + id);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex != nullptr) return mutex;
  }
  return nullptr;
}

class MutexLocks : public SessionLocks {
 public:
  explicit MutexLocks(std::string location) : location_(std::move(location)) {}

  std::unique_ptr<SessionLock> Acquire(const std::string& name, Deadline deadline,
                                       Outcome& outcome) override {
    outcome = Outcome::kUnavailable;
    ScopedHandle mutex(OpenNamedMutex(HexText(Sha256(location_ + "\n" + name), false)));
    if (mutex.get() == nullptr) return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    switch (WaitForSingleObject(mutex.get(), wait)) {
      case WAIT_OBJECT_0:
      case WAIT_ABANDONED:
        outcome = Outcome::kHeld;
        return std::make_unique<MutexLock>(mutex.release());
      case WAIT_TIMEOUT:
        outcome = Outcome::kBusy;
        return nullptr;
      default:
        return nullptr;
    }
  }

 private:
  std::string location_;
};

}  // namespace

std::unique_ptr<SessionLocks> NewSessionLocks(const std::string& location, bool) {
  return std::make_unique<MutexLocks>(location);
}
