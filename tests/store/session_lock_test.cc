/*
 * Tests that a session lock lets only one run at a time hold a given modem name, waiting until a
 * deadline before reporting busy, and that lock names are encoded so case and path characters stay
 * distinct. OtherRun holds a lock from a second thread, because a lock belongs to the thread that
 * took it. Its constructor blocks until that thread reports whether it got the lock. Release lets
 * the thread drop the lock and joins it.
 */
#include "store/session_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using Outcome = SessionLocks::Outcome;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Holds |name|'s lock in a thread of its own (a mutex belongs to the thread
// that took it) until Release().
class OtherRun {
 public:
  // Blocks on the future until the thread has tried the lock, so held() is settled on return. The
  // thread captures this, so the object must stay where it is until joined.
  OtherRun(SessionLocks& locks, const std::string& name) {
    std::future<Outcome> outcome = taken_.get_future();
    thread_ = std::thread([&locks, name, this] {
      Outcome held = Outcome::kUnavailable;
      std::unique_ptr<SessionLock> lock =
          locks.Acquire(name, steady_clock::now() + std::chrono::seconds(5), held);
      taken_.set_value(held);
      // The lock stays in scope, and so held, until Release fulfils the promise.
      release_.get_future().wait();
    });
    held_ = outcome.get();
  }
  // Joining here keeps the thread from outliving the promises it uses; a still joinable
  // std::thread would end the program when destroyed.
  ~OtherRun() { Release(); }
  void Release() {
    // Once joined, the thread is no longer joinable, so a second call does nothing.
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }
  Outcome held() const { return held_; }

 private:
  std::promise<Outcome> taken_;
  std::promise<void> release_;
  std::thread thread_;
  Outcome held_;
};

class SessionLockTest : public testing::Test {
 protected:
  void TearDown() override {
    std::error_code ignored;
    // Errors are ignored so a failed removal cannot fail the test.
    std::filesystem::remove_all(base_, ignored);
  }

  // Declared before locks_ because members are built in declaration order and locks_ is made from
  // this path; the clock count keeps each test's directory apart.
  const std::filesystem::path base_ =
      std::filesystem::temp_directory_path() /
      ("modemprobe-lock-" + std::to_string(steady_clock::now().time_since_epoch().count()));
  const std::unique_ptr<SessionLocks> locks_ =
      NewSessionLocks((base_ / "Velmarin" / "probe").string(), false);
};

TEST_F(SessionLockTest, OneRunAtATimePerModem) {
  OtherRun other(*locks_, "127.0.0.1:8080");
  ASSERT_EQ(other.held(), Outcome::kHeld);

  // Held by the other run until the deadline: busy, after waiting for it.
  Outcome outcome = Outcome::kHeld;
  const auto started = steady_clock::now();
  EXPECT_EQ(locks_->Acquire("127.0.0.1:8080", started + milliseconds(150), outcome), nullptr);
  EXPECT_EQ(outcome, Outcome::kBusy);
  // Ten milliseconds of slack below the 150 ms deadline allows for clock granularity.
  EXPECT_GE(steady_clock::now() - started, milliseconds(140));

  // Another modem is another lock.
  EXPECT_NE(locks_->Acquire("127.0.0.1:8081", steady_clock::now(), outcome), nullptr);
  EXPECT_EQ(outcome, Outcome::kHeld);

  // A run that waits gets the lock once the other lets go.
  std::thread release_later([&other] {
    std::this_thread::sleep_for(milliseconds(200));
    other.Release();
  });
  const auto waited_from = steady_clock::now();
  std::unique_ptr<SessionLock> lock =
      locks_->Acquire("127.0.0.1:8080", waited_from + std::chrono::seconds(5), outcome);
  release_later.join();
  EXPECT_NE(lock, nullptr);
  EXPECT_EQ(outcome, Outcome::kHeld);
  // The release comes after 200 ms, so the wait must last well past 150 ms before the lock is
  // granted.
  EXPECT_GE(steady_clock::now() - waited_from, milliseconds(150));
}

TEST(SessionLockNameTest, NamesKeepTheirCaseApartAndStayOneName) {
  EXPECT_EQ(EncodeLockOrKeyName("127.0.0.1:8080"), "127.0.0.1:8080");
  EXPECT_EQ(EncodeLockOrKeyName("[::1]:443"), "[::1]:443");
  // The cases show that uppercase letters, slashes, backslashes and the underscore itself become
  // an underscore and two hex digits; escaping the underscore keeps one encoded name from matching
  // two inputs.
  EXPECT_EQ(EncodeLockOrKeyName("Modem.lan"), "_4Dodem.lan");
  EXPECT_NE(EncodeLockOrKeyName("Modem.lan"), EncodeLockOrKeyName("modem.lan"));
  EXPECT_EQ(EncodeLockOrKeyName("a/b\\c_"), "a_2Fb_5Cc_5F");
  // A leading underscore keeps ".." and the empty name from being used as path parts.
  EXPECT_EQ(EncodeLockOrKeyName(".."), "_..");
  EXPECT_EQ(EncodeLockOrKeyName(""), "_");
}

}  // namespace
