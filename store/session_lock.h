// One login session at a time per modem, across runs of the program: a cron
// run and a monitor's check a moment apart would otherwise end each other's
// session on a modem that keeps only one. The lock is advisory and lives
// beside the store: a file lock on POSIX, a named mutex on Windows.
#pragma once

#include <memory>
#include <string>

#include "modem/fetch.h"

// Held while it lives.
class SessionLock {
 public:
  virtual ~SessionLock() = default;
};

class SessionLocks {
 public:
  enum class Outcome {
    kHeld,         // the lock is ours
    kBusy,         // another run held it until the deadline
    kUnavailable,  // no lock can be made here (no store, no rights): go on without
  };

  virtual ~SessionLocks() = default;

  // Waits until |deadline| for the lock called |name| (a modem's address,
  // say); null unless |outcome| is kHeld.
  virtual std::unique_ptr<SessionLock> Acquire(const std::string& name, Deadline deadline,
                                               Outcome& outcome) = 0;
};

// The platform's locks for the store whose program key is at |location|
// (Registry::Location of the key; on POSIX its directory). Machine-wide
// stores are shared by other accounts too.
std::unique_ptr<SessionLocks> NewSessionLocks(const std::string& location, bool machine_wide);

// |name| as one file or key name: letters, digits, '-', '.', ':', '[' and
// ']' stay; every other byte (an upper-case letter included, so that names
// differing only in case never meet in a case-blind registry) is "_XX" in
// upper-case hex.
std::string EncodeLockOrKeyName(const std::string& name);
