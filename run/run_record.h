// What one run found out: the three readings and, for each page, how they
// came to be. Filled by the run; every report format renders it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modem/channel_reader.h"
#include "modem/fetch.h"
#include "modem/logins/modem_session.h"
#include "modem/readers.h"
#include "modem/types.h"
#include "run/counter_window.h"
#include "run/detect_family.h"
#include "store/bridge.h"
#include "store/page_times.h"

enum class ReadingSource {
  kPage,    // averaged from the page this run
  kStored,  // the stored reading, standing in for a page that failed
  kNone,    // nothing: the report shows 0, or what a failed reader left
};

struct ReadingRecord {
  Reading value = 0;
  ReadingSource source = ReadingSource::kNone;
  // Cells the page gave this reading this run.
  std::int32_t cells = 0;
  // The run's one decision on freshness beyond the MRTG reports: read this
  // run, or stored and its own page read less than the bridge's 11 minutes
  // ago by a clock that is not behind. Only a current reading is the line's
  // state now for the monitors; the MRTG reports take what the bridge put
  // in (fresh by either page) whatever this says.
  bool current = false;
  // The mean of those cells as a person computes it (CellMean), for the
  // outputs people read; it stands for the reading only when the reading is
  // from the page. The MRTG reports keep |value|.
  std::optional<double> mean = std::nullopt;
};

struct PageRecord {
  std::string url;
  FetchResult fetch;
  // Fetched, and its reader took its readings.
  bool read = false;
  // What the bridge did when the page was not read.
  BridgeDecision bridge;
  // When the page was not read: how old its stored readings are, by the time
  // this page (not either page, as for the bridge) was last read.
  StoredAge stored_age;
  // The values this page's readings and counters could not be saved to, and
  // why, for people; both empty when every save worked.
  std::vector<std::string> failed_saves;
  std::string save_error;
  // The page asked for a login and refused the one sent, or none was given,
  // or a login of the modem's own could not be made (refused, locked out, a
  // certificate changed): no outage, a setting to make or a wait.
  bool login_refused = false;
  // What stopped the login, for people, when it was not HTTP Basic's 401.
  std::string login_problem;
  // The page answered but is not the page of the family it was read as.
  bool not_its_page = false;
};

// Whose pages the run read, and how it knew.
struct FamilyRecord {
  enum class Source {
    kBuiltIn,     // the built-in pages, as every run tries first
    kSetting,     // MODEMPROBE_MODEL
    kRemembered,  // found by an earlier run at this address
    kDetected,    // found by this run
  };
  // kBuiltInFamily or a family's name; empty when no family answered.
  std::string name;
  Source source = Source::kBuiltIn;
  // A remembered family whose page was no longer its page this run.
  std::string forgotten;
  // kDetected: remembered for the next runs, as its pages gave channels.
  bool remembered_now = false;
  // Each request detection made, in order; empty when it did not look.
  std::vector<DetectionStep> detection;
  // A family behind a login of its own: where, its requests in order (never
  // their headers or bodies), what the login said, and whether it logged
  // out.
  bool behind_login = false;
  std::string origin;
  std::vector<SessionRequest> login_requests;
  std::string login_detail;
  bool logged_out = false;
  // HTTPS: the certificate the modem presented, and what became of it.
  std::string certificate;
  enum class Certificate {
    kNone,         // no HTTPS
    kPinned,       // the one remembered
    kNewlyPinned,  // the first seen at this address (or accepted): remembered now
    kRefused,      // another than the one remembered: nothing was sent
  };
  Certificate certificate_state = Certificate::kNone;
};

// A page's counter history as this run left it, and the growth judged.
struct GrowthRecord {
  // The store's name of the history, e.g. "UpstreamHistory".
  std::string value_name;
  // A history of this modem was there or begun this run; else nothing is
  // judged.
  bool has_history = false;
  // Samples in the history, and the seconds from the oldest to the last.
  std::size_t samples = 0;
  double history_seconds = 0;
  WindowGrowth window;
};

struct RunRecord {
  FamilyRecord family;
  PageRecord upstream;
  PageRecord downstream;
  ReadingRecord tx;
  ReadingRecord rx;
  ReadingRecord mer;
  // Each channel of the pages whose body arrived whole this run; never
  // stored.
  ChannelTable<UpstreamChannel> upstream_channels;
  ChannelTable<DownstreamChannel> downstream_channels;
  // Growth of the error counters in the window, from each page's history:
  // T3 and T4 timeouts upstream, Post RS and Pre RS errors downstream.
  GrowthRecord upstream_growth;
  GrowthRecord downstream_growth;
  // Where the stored readings live, in the platform's words.
  std::string store_location;
};

// Why a page that refused the login was not read, and what to do.
constexpr char kLoginRefusedText[] = "login refused (HTTP 401): set MODEMPROBE_PASSWORD";

// What stopped |page|'s login, for people.
inline std::string LoginProblem(const PageRecord& page) {
  return page.login_problem.empty() ? kLoginRefusedText : page.login_problem;
}

// Why |page| was not read, for people: the HTTP client's own words when no
// response came, else that the page held no readings, with its status.
// Empty when it was read.
std::string PageError(const PageRecord& page);

// Whether the run has |reading| at all, from the page or the store.
inline bool HasReading(const ReadingRecord& reading) {
  return reading.source != ReadingSource::kNone;
}

// The age of |reading| in seconds: 0 when read this run, the time since its
// page was last read when stored; none when the run has no reading or the
// clock is behind the stored time.
std::optional<double> ReadingAge(const ReadingRecord& reading, const PageRecord& page);
