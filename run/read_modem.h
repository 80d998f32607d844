// One run: both pages, the bridge, and the record of what happened.
#pragma once

#include <string>

#include "modem/fetch.h"
#include "run/counter_window.h"
#include "run/run_record.h"
#include "store/registry.h"
#include "store/session_lock.h"
#include "store/utils.h"

struct RunContext {
  Fetcher& fetcher;
  Registry& registry;
  Clock& clock;
  std::string modem_host;  // host or host:port
  char decimal_separator;
  // Each page is given up at its deadline; the upstream one comes first so a
  // silent upstream page leaves the downstream page its share of the time.
  Deadline upstream_deadline{};
  Deadline downstream_deadline{};
  // -CHECK's window for the counters' growth.
  int window_minutes = kDefaultWindowMinutes;
  // The family MODEMPROBE_MODEL names (kBuiltInFamily or another); empty:
  // the built-in pages first, then the remembered or a detected family.
  std::string family{};
  // The login for a family that asks for one; null when no password was given.
  const BasicLogin* login = nullptr;
  // MODEMPROBE_ACCEPT_CERT: the certificate an HTTPS modem may present in
  // place of the one remembered, normalised; empty when not set.
  std::string accept_certificate{};
  // One login session at a time per modem across runs; null: no lock.
  SessionLocks* session_locks = nullptr;
};

// Reads the modem's pages with the bridge at points A, B and C: the built-in
// pages, or another family's, found and remembered when the built-in ones
// are not there. Every value it keeps or uses is |modem_host|'s own (see
// ModemKey).
RunRecord ReadModem(const RunContext& context);
