#include "run/read_modem.h"

#include "modem/body_decoding.h"
#include "modem/channel_reader.h"
#include "modem/families/families.h"
#include "modem/modem_address.h"
#include "modem/readers.h"
#include "run/counter_window.h"
#include "run/detect_family.h"
#include "run/read_family.h"
#include "store/bridge.h"
#include "store/certificate_pin.h"
#include "store/counter_history.h"
#include "store/login_state.h"
#include "store/modem_key.h"
#include "store/page_times.h"
#include "store/remembered_family.h"

namespace {

// Where reading |index| of a page came from, once the bridge has acted. A
// stand-in for a value the store never held is only its default 0.
ReadingSource SourceOf(const BridgeDecision& bridge, int index, std::int32_t cells) {
  if (bridge.replaced[index]) {
    return bridge.held[index] ? ReadingSource::kStored : ReadingSource::kNone;
  }
  return cells > 0 ? ReadingSource::kPage : ReadingSource::kNone;
}

// Whether a reading from |source| is the line's state now: from the page,
// or stored and its own page read within the bridge's window.
bool IsCurrent(ReadingSource source, const StoredAge& age) {
  constexpr double kWindowSeconds = static_cast<double>(FreshnessWindow * kSecondsPerDay);
  if (source == ReadingSource::kPage) return true;
  return source == ReadingSource::kStored && age.state == StoredAge::State::kKnown &&
         age.seconds < kWindowSeconds;
}

// The counters of a page's channels, keyed by id and frequency.
ChannelCounters CountersOf(const UpstreamChannel& channel) {
  ChannelCounters counters;
  counters.t3_timeouts = channel.timeouts[2];
  counters.t4_timeouts = channel.timeouts[3];
  return counters;
}

ChannelCounters CountersOf(const DownstreamChannel& channel) {
  ChannelCounters counters;
  counters.post_rs_errors = channel.post_rs_errors;
  counters.pre_rs_errors = channel.pre_rs_errors;
  return counters;
}

template <typename Channel>
std::vector<ChannelSample> SampleOf(const ChannelTable<Channel>& table) {
  std::vector<ChannelSample> sample;
  for (const Channel& channel : table.channels) {
    ChannelSample kept;
    kept.channel = {channel.channel_id.value_or(0), channel.frequency_hz.value_or(0)};
    kept.counters = CountersOf(channel);
    const bool has_counter = kept.counters.t3_timeouts || kept.counters.t4_timeouts ||
                             kept.counters.post_rs_errors || kept.counters.pre_rs_errors;
    if (has_counter && (channel.channel_id || channel.frequency_hz)) sample.push_back(kept);
  }
  return sample;
}

// Saves a page's history, with this run's counters added when the page gave
// any, and judges the window from it.
GrowthRecord KeepHistory(const RunContext& context, TRegistryHistory& history, bool sampled,
                         DateTime now, PageRecord& page) {
  GrowthRecord record;
  record.value_name = history.ValueName;
  if (sampled) {
    history.Save();
    if (!history.Saved) page.failed_saves.push_back(history.ValueName);
  }
  const CounterHistory& kept = history.Value;
  // Another modem's history says nothing about this one.
  if (kept.modem != context.modem_host) return record;
  record.has_history = true;
  record.samples = kept.steps.size() + 1;
  record.history_seconds =
      static_cast<double>((LastSampleTime(kept) - kept.start) * kSecondsPerDay);
  record.window = JudgeWindow(kept, now, context.window_minutes);
  return record;
}

// Adds this run's counters of both pages to their histories, saves them and
// judges their windows. A restart is the modem's: when both pages were last
// sampled together, what either page's counters show of it holds for both.
void KeepHistories(const RunContext& context, ModemKey& key, DateTime now, RunRecord& record) {
  TRegistryHistory up(key, "UpstreamHistory");
  TRegistryHistory down(key, "DownstreamHistory");
  const std::vector<ChannelSample> up_sample = SampleOf(record.upstream_channels);
  const std::vector<ChannelSample> down_sample = SampleOf(record.downstream_channels);
  const std::string& modem = context.modem_host;
  const bool restarted = !up_sample.empty() && !down_sample.empty() &&
                         LastSampleTime(up.Value) == LastSampleTime(down.Value) &&
                         (ShowsRestart(up.Value, modem, now, up_sample) ||
                          ShowsRestart(down.Value, modem, now, down_sample));
  if (!up_sample.empty()) AddSample(up.Value, modem, now, up_sample, restarted);
  if (!down_sample.empty()) AddSample(down.Value, modem, now, down_sample, restarted);
  record.upstream_growth = KeepHistory(context, up, !up_sample.empty(), now, record.upstream);
  record.downstream_growth =
      KeepHistory(context, down, !down_sample.empty(), now, record.downstream);
}

// The built-in pages answered, and neither is theirs: both 404, or whole
// pages without the readings (a modem serving something else). A page that
// did not answer, or one that was read, says the modem may still be one.
bool CallsForDetection(const PageRecord& up, const PageRecord& down) {
  const auto not_theirs = [](const PageRecord& page) {
    return !page.read && page.fetch.responded &&
           (page.fetch.http_status == 404 ||
            (page.fetch.http_status == 200 && page.fetch.error.empty()));
  };
  return not_theirs(up) && not_theirs(down);
}

// Puts what a family's pages gave where the built-in pages' readings go.
void TakeFamilyReading(const FamilyReading& reading, RunRecord& record) {
  const bool read = reading.outcome == FamilyReading::Outcome::kRead;
  for (PageRecord* page : {&record.upstream, &record.downstream}) {
    *page = PageRecord();
    page->url = reading.url;
    page->fetch = reading.fetch;
    page->login_refused =
        !reading.login_problem.empty() || reading.outcome == FamilyReading::Outcome::kLoginRefused;
    page->login_problem = reading.login_problem;
    page->not_its_page = reading.outcome == FamilyReading::Outcome::kNotItsPage;
  }
  FamilyRecord& family = record.family;
  family.behind_login = reading.behind_login;
  family.origin = reading.origin;
  family.login_requests = reading.login_requests;
  family.login_detail = reading.login_detail;
  family.logged_out = reading.logged_out;
  record.tx = ReadingRecord();
  record.rx = ReadingRecord();
  record.mer = ReadingRecord();
  record.upstream_channels = {};
  record.downstream_channels = {};
  if (!read) return;
  const ChannelAverages& averages = reading.averages;
  record.upstream.read = averages.tx.count > 0;
  record.downstream.read = averages.rx.count > 0;
  record.tx = {averages.tx.value, ReadingSource::kNone, averages.tx.count, false, averages.tx.mean};
  record.rx = {averages.rx.value, ReadingSource::kNone, averages.rx.count, false, averages.rx.mean};
  record.mer = {averages.mer.value, ReadingSource::kNone, averages.mer.count, false,
                averages.mer.mean};
  record.upstream_channels = reading.channels.upstream;
  record.downstream_channels = reading.channels.downstream;
}

// Bridge points B and C, with each page's own age beside them.
struct BridgePoints {
  Bridge& bridge;
  PageTimes& page_times;

  void AfterUpstream(RunRecord& record) {
    record.upstream.bridge = bridge.AfterUpstream(record.upstream.read, record.tx.value);
    record.upstream.stored_age = page_times.AfterUpstream(record.upstream.read);
  }
  void AfterDownstream(RunRecord& record) {
    record.downstream.bridge =
        bridge.AfterDownstream(record.downstream.read, record.rx.value, record.mer.value);
    record.downstream.stored_age = page_times.AfterDownstream(record.downstream.read);
  }
};

// Puts what a family's pages gave in |record| and bridges it. A failed page
// saves nothing at B or C, so this may follow the built-in pages' points.
void TakeFamilyReading(const FamilyReading& reading, RunRecord& record, BridgePoints& points) {
  TakeFamilyReading(reading, record);
  points.AfterUpstream(record);
  points.AfterDownstream(record);
}

// The built-in pages, read as every run without another family reads them:
// point B comes between the two pages, point C after the second.
void ReadBuiltInPages(const RunContext& context, RunRecord& record, BridgePoints& points) {
  CellCounts cells;
  // One list and one buffer serve both pages in turn; both are gone by the
  // time the record is returned.
  TextLines lines;
  ByteBuffer buffer;

  PageRecord& up = record.upstream;
  up.url = PageUrl(context.modem_host, kUpstreamPath);
  up.fetch = context.fetcher.FetchPage(up.url, buffer, context.upstream_deadline);
  if (up.fetch.responded) {
    DecodeBody(buffer, lines);
    up.read = ReadUpstream(lines, record.tx.value, context.decimal_separator, &cells);
    // The averages take a cut body as it is; a channel or a counter only
    // counts from a whole one.
    if (up.fetch.whole) {
      record.upstream_channels = ReadUpstreamChannels(lines, context.decimal_separator);
    }
  }
  record.tx.cells = cells.tx;
  record.tx.mean = cells.tx_mean;
  points.AfterUpstream(record);

  lines.clear();
  buffer.clear();
  PageRecord& down = record.downstream;
  down.url = PageUrl(context.modem_host, kDownstreamPath);
  down.fetch = context.fetcher.FetchPage(down.url, buffer, context.downstream_deadline);
  if (down.fetch.responded) {
    DecodeBody(buffer, lines);
    down.read =
        ReadDownstream(lines, record.rx.value, record.mer.value, context.decimal_separator, &cells);
    if (down.fetch.whole) {
      record.downstream_channels = ReadDownstreamChannels(lines, context.decimal_separator);
    }
  }
  record.rx.cells = cells.rx;
  record.mer.cells = cells.mer;
  record.rx.mean = cells.rx_mean;
  record.mer.mean = cells.mer_mean;
  points.AfterDownstream(record);
}

// The certificate an HTTPS modem must present this run, and what became of
// the one it presented. The pin is read from the store only when an HTTPS
// request needs it: a modem over plain HTTP costs no read. With none
// remembered or accepted, the first certificate the run sees is the one it
// holds to: every later HTTPS request, detection and login, is pinned to it.
class CertificateKeeper {
 public:
  CertificateKeeper(const RunContext& context, ModemKey& key) : context_(context), key_(key) {}

  const std::string& pinned() {
    Load();
    return pinned_;
  }
  bool refused() const { return refused_; }
  const std::string& presented() const { return presented_; }

  // Notes what |fetch| (or a login's request) saw, in the order they were
  // made.
  void Saw(const FetchResult& fetch) {
    if (fetch.certificate_sha256.empty()) return;
    Load();
    presented_ = fetch.certificate_sha256;
    refused_ = refused_ || fetch.certificate_refused;
    if (fetch.certificate_refused) return;
    if (pinned_.empty()) pinned_ = presented_;
    held_seen_ = held_seen_ || presented_ == pinned_;
  }

  // Remembers the certificate the run held to, once the modem presented it,
  // when the store had none or it was accepted; says what became of the one
  // presented last.
  void Finish(FamilyRecord& family) {
    if (presented_.empty()) return;
    Load();
    family.certificate = presented_;
    if (held_seen_ && pinned_ != remembered_) {
      PinCertificate(key_, pinned_);
    }
    if (refused_) {
      family.certificate_state = FamilyRecord::Certificate::kRefused;
    } else if (presented_ == remembered_) {
      family.certificate_state = FamilyRecord::Certificate::kPinned;
    } else {
      family.certificate_state = FamilyRecord::Certificate::kNewlyPinned;
    }
  }

 private:
  void Load() {
    if (loaded_) return;
    loaded_ = true;
    remembered_ = RecallCertificate(key_);
    pinned_ = context_.accept_certificate.empty() ? remembered_ : context_.accept_certificate;
  }

  const RunContext& context_;
  ModemKey& key_;
  bool loaded_ = false;
  std::string remembered_;
  std::string pinned_;
  std::string presented_;
  bool refused_ = false;
  // The modem presented |pinned_| and it was taken.
  bool held_seen_ = false;
};

// Seconds as people read them in a status line.
std::string SecondsText(double seconds) {
  return std::to_string(static_cast<long long>(seconds > 0 ? seconds : 0)) + " s";
}

// A lockout an earlier run met, in place of a login that would renew it.
FamilyReading RememberedLockout(const RunContext& context, const Family& family,
                                const RememberedFamily& remembered, const LoginState& state,
                                DateTime now) {
  FamilyReading reading;
  reading.outcome = FamilyReading::Outcome::kLockedOut;
  reading.behind_login = family.login != nullptr;
  reading.origin = remembered.origin;
  const std::string origin =
      remembered.origin.empty() ? ModemHttpOrigin(context.modem_host) : remembered.origin;
  reading.url = origin + std::string(family.paths.front());
  const double ago = static_cast<double>((Extended{now} - state.seen) * kSecondsPerDay);
  reading.login_problem = "login locked out: the modem said so " + SecondsText(ago) + " ago, ";
  if (state.kind == LoginState::Kind::kLockedUntilRestart) {
    reading.login_problem +=
        "until it restarts (REBOOT): no login is tried until the stored value " +
        std::string(kLoginStateValueName) + " is removed, once it restarted";
  } else {
    reading.login_problem +=
        "for " + SecondsText(state.lockout_seconds) + " (no login is tried before then)";
  }
  return reading;
}

// What the login of this run met, to keep for the next; the same as
// |before| when there is nothing new.
LoginState LoginStateAfter(const FamilyReading& reading, const LoginState& before, DateTime now) {
  using Outcome = FamilyReading::Outcome;
  switch (reading.outcome) {
    case Outcome::kRead:
      return LoginState();
    case Outcome::kLoginRefused:
      if (!reading.sent_login) return before;
      return {LoginState::Kind::kRefused, now, 0};
    case Outcome::kLockedOut:
      if (reading.lockout_seconds == 0) return {LoginState::Kind::kLockedUntilRestart, now, 0};
      // A lockout of no stated length is told, never waited for.
      return {LoginState::Kind::kLockedOut, now,
              reading.lockout_seconds > 0 ? reading.lockout_seconds : 0};
    default:
      return before;
  }
}

// Reads |family| with what the store knows of its login, and notes the
// certificates its requests saw. A lockout remembered from an earlier run
// stands in for the login while it lasts; what the login meets is kept.
FamilyReading ReadKnownFamily(const RunContext& context, ModemKey& key, const Family& family,
                              const RememberedFamily& remembered,
                              const std::vector<FetchedPage>& seen, CertificateKeeper& certificates,
                              bool named_only = false) {
  // Only a login of the modem's own locks it out; HTTP Basic is asked anew.
  const bool takes_login = family.login != nullptr;
  const LoginState before = takes_login ? RecallLoginState(key) : LoginState();
  if (before.kind != LoginState::Kind::kNone) {
    const DateTime now = context.clock.NowUTC();
    if (LockoutHolds(before, now)) {
      return RememberedLockout(context, family, remembered, before, now);
    }
  }
  // Only a login of the modem's own, or Basic over HTTPS, needs the pin.
  const bool may_speak_https = family.login != nullptr || family.basic_over_https;
  LoginAccess access{remembered.origin, may_speak_https ? certificates.pinned() : "",
                     remembered.login_hint, named_only};
  access.session_locks = context.session_locks;
  access.session_name = context.modem_host;
  FamilyReading reading = ReadFamily(context.fetcher, context.modem_host, family, context.login,
                                     context.downstream_deadline, seen, access);
  for (const SessionRequest& request : reading.login_requests) certificates.Saw(request.fetch);
  // A family read with HTTP Basic over HTTPS.
  if (!reading.behind_login) certificates.Saw(reading.fetch);
  if (!takes_login) return reading;
  const DateTime now = context.clock.NowUTC();
  const LoginState after = LoginStateAfter(reading, before, now);
  if (after.kind == LoginState::Kind::kRefused && before.kind == LoginState::Kind::kRefused) {
    const double ago = static_cast<double>((Extended{now} - before.seen) * kSecondsPerDay);
    reading.login_problem += " (refused before too, " + SecondsText(ago) + " ago)";
  }
  if (after.kind != before.kind || after.seen != before.seen) KeepLoginState(key, after);
  return reading;
}

// Remembers |family| with where its login answered and what is kept of its
// hint, unless |remembered| holds just that already: a run makes no save
// that changes nothing.
void RememberLogin(ModemKey& key, const Family& family, const FamilyReading& reading,
                   const RememberedFamily& remembered) {
  const bool same_family = remembered.family == family.name;
  const std::string hint = LoginHintToKeep(reading, same_family ? remembered.login_hint : "");
  if (same_family && remembered.origin == reading.origin && remembered.login_hint == hint) return;
  RememberFamily(key, std::string(family.name), reading.origin, hint);
}

// Finds the family when the built-in pages are not there: over plain HTTP
// when both answered without being theirs, then over HTTPS when the answers
// point there (a redirect to the modem's own HTTPS origin).
Detection Detect(const RunContext& context, const RunRecord& record, std::vector<FetchedPage> seen,
                 CertificateKeeper& certificates) {
  const Deadline deadline = context.downstream_deadline;
  Detection detection;
  std::vector<const FetchResult*> answers = {&record.upstream.fetch, &record.downstream.fetch};
  if (CallsForDetection(record.upstream, record.downstream)) {
    detection =
        DetectFamily(context.fetcher, context.modem_host, deadline, std::move(seen), AllFamilies());
    if (detection.family != nullptr) return detection;
    answers.clear();
    for (const DetectionStep& step : detection.steps) answers.push_back(&step.fetch);
  }
  // Only a redirect to the modem's own HTTPS origin leads there: a modem
  // that did not answer at all is asked nothing more.
  if (HttpsOriginAfter(answers, context.modem_host).empty()) return detection;
  Detection https = DetectHttpsFamily(context.fetcher, context.modem_host, deadline,
                                      certificates.pinned(), AllFamilies());
  for (const DetectionStep& step : https.steps) certificates.Saw(step.fetch);
  detection.family = https.family;
  for (DetectionStep& step : https.steps) detection.steps.push_back(std::move(step));
  for (FetchedPage& page : https.pages) detection.pages.push_back(std::move(page));
  return detection;
}

// Fills the pages, readings and channels of |record|: the family the
// setting names; else the remembered one; else the built-in pages, and when
// they are not there, the family detection finds.
void ReadPages(const RunContext& context, ModemKey& key, RunRecord& record, BridgePoints& points,
               CertificateKeeper& certificates) {
  FamilyRecord& family = record.family;
  const RememberedFamily remembered = RecallRemembered(key);
  if (!context.family.empty() && context.family != kBuiltInFamily) {
    family.name = context.family;
    family.source = FamilyRecord::Source::kSetting;
    const Family* chosen = FindFamily(context.family);
    if (chosen == nullptr) {  // the setting was checked at start-up
      points.AfterUpstream(record);
      points.AfterDownstream(record);
      return;
    }
    // Where its login answered before, when it is the family remembered.
    const bool same = chosen == FindFamily(remembered.family);
    FamilyReading reading = ReadKnownFamily(
        context, key, *chosen, same ? remembered : RememberedFamily(), {}, certificates, !same);
    if (reading.behind_login) RememberLogin(key, *chosen, reading, remembered);
    TakeFamilyReading(reading, record, points);
    return;
  }
  if (!context.family.empty()) {
    family.name = kBuiltInFamily;
    family.source = FamilyRecord::Source::kSetting;
    ReadBuiltInPages(context, record, points);
    return;
  }

  std::vector<FetchedPage> seen;
  const Family* remembered_family = FindFamily(remembered.family);
  if (remembered_family != nullptr) {
    FamilyReading reading =
        ReadKnownFamily(context, key, *remembered_family, remembered, {}, certificates);
    if (reading.behind_login) RememberLogin(key, *remembered_family, reading, remembered);
    if (reading.outcome != FamilyReading::Outcome::kNotItsPage) {
      family.name = std::string(remembered_family->name);
      family.source = FamilyRecord::Source::kRemembered;
      TakeFamilyReading(reading, record, points);
      return;
    }
    // No longer its page: the modem is looked at as if new.
    family.forgotten = std::string(remembered_family->name);
    seen = std::move(reading.fetched);
  }

  ReadBuiltInPages(context, record, points);
  if (record.upstream.read || record.downstream.read) {
    family.name = kBuiltInFamily;
    return;
  }
  Detection detection = Detect(context, record, std::move(seen), certificates);
  family.detection = std::move(detection.steps);
  if (detection.family == nullptr && certificates.refused()) {
    // Not an outage: the modem, or something in its place, shows another
    // certificate than the one remembered.
    for (PageRecord* page : {&record.upstream, &record.downstream}) {
      page->login_refused = true;
      page->login_problem = CertificateChangedText(certificates.pinned(), certificates.presented());
    }
  }
  if (detection.family == nullptr) return;
  family.name = std::string(detection.family->name);
  family.source = FamilyRecord::Source::kDetected;
  FamilyReading reading = ReadKnownFamily(context, key, *detection.family, RememberedFamily(),
                                          detection.pages, certificates);
  // Remembered only once it gave channels: a page that merely looked like
  // the family's must not keep the run from the real modem later.
  const bool good_read = reading.outcome == FamilyReading::Outcome::kRead &&
                         (!reading.channels.downstream.channels.empty() ||
                          !reading.channels.upstream.channels.empty());
  family.remembered_now = good_read;
  if (good_read && reading.behind_login) {
    RememberLogin(key, *detection.family, reading, remembered);
  } else if (good_read && !reading.origin.empty()) {
    // Read with HTTP Basic over HTTPS: later runs go straight there.
    RememberFamily(key, std::string(detection.family->name), reading.origin, kBasicOverHttpsHint);
  } else if (good_read) {
    RememberFamily(key, std::string(detection.family->name));
  }
  TakeFamilyReading(reading, record, points);
}

}  // namespace

RunRecord ReadModem(const RunContext& context) {
  RunRecord record;
  ModemKey key(context.registry, context.modem_host, context.session_locks);
  Bridge bridge(key, context.clock);  // point A
  PageTimes page_times(key, context.clock, bridge.LoadedLastReport());
  record.store_location = bridge.StoreLocation();

  BridgePoints points{bridge, page_times};  // points B and C
  CertificateKeeper certificates(context, key);
  ReadPages(context, key, record, points, certificates);
  certificates.Finish(record.family);
  PageRecord& up = record.upstream;
  PageRecord& down = record.downstream;

  KeepHistories(context, key, context.clock.NowUTC(), record);

  // A store that cannot be written keeps neither bridge nor history.
  for (PageRecord* page : {&up, &down}) {
    page->failed_saves.insert(page->failed_saves.begin(), page->bridge.failed_saves.begin(),
                              page->bridge.failed_saves.end());
    if (!page->failed_saves.empty()) page->save_error = "the store cannot be written";
  }

  record.tx.source = SourceOf(up.bridge, 0, record.tx.cells);
  record.rx.source = SourceOf(down.bridge, 0, record.rx.cells);
  record.mer.source = SourceOf(down.bridge, 1, record.mer.cells);
  record.tx.current = IsCurrent(record.tx.source, up.stored_age);
  record.rx.current = IsCurrent(record.rx.source, down.stored_age);
  record.mer.current = IsCurrent(record.mer.source, down.stored_age);
  return record;
}
