// Records of the runs every per-page report format must render: both pages
// read; a failed downstream bridged from a fresh store; no connection and a
// stale store; error pages with nothing taken; a cut downstream page that gave
// its levels but no MER. The readings are not exact in binary, so a format
// that prints more digits than the float holds shows.
#pragma once

#include <string>

#include "run/run_record.h"

namespace record_cases {

constexpr char kUpstreamUrl[] = "http://127.0.0.1:8080/cgi-bin/VmRouterStatusUpstreamCfgCgi";
constexpr char kDownstreamUrl[] = "http://127.0.0.1:8080/cgi-bin/VmRouterStatusDownstreamCfgCgi";
constexpr char kRefused[] =
    "Failed to connect to 127.0.0.1 port 8080 after 0 ms: Couldn't connect to server";

inline PageRecord ReadPage(const char* url) {
  PageRecord page;
  page.url = url;
  page.fetch = {true, 200, 18000, 0.012, "", true, ""};
  page.read = true;
  return page;
}

// Stored readings |seconds| old; the page was never read with readings.
inline StoredAge Age(double seconds) { return {StoredAge::State::kKnown, seconds}; }
inline StoredAge NeverStored() { return {}; }

// A page not read; the bridge's one time for both pages is as old as the
// page's own.
inline PageRecord FailedPage(const char* url, const FetchResult& fetch, bool fresh, StoredAge age,
                             int replaced) {
  PageRecord page;
  page.url = url;
  page.fetch = fetch;
  page.bridge.fresh = fresh;
  page.bridge.anything_stored = age.state != StoredAge::State::kNothingStored;
  page.bridge.age_seconds = age.seconds;
  for (int i = 0; i < replaced; ++i) page.bridge.replaced[i] = page.bridge.held[i] = true;
  page.stored_age = age;
  return page;
}

inline ReadingRecord FromPage(Reading value, std::int32_t cells) {
  return {value, ReadingSource::kPage, cells, true};
}
// Its own page was read within the bridge's window.
inline ReadingRecord FromStore(Reading value) { return {value, ReadingSource::kStored, 0, true}; }
inline ReadingRecord Missing() { return {0, ReadingSource::kNone, 0}; }

inline RunRecord Fresh() {
  RunRecord record;
  record.upstream = ReadPage(kUpstreamUrl);
  record.downstream = ReadPage(kDownstreamUrl);
  record.tx = FromPage(44.7f, 4);
  record.rx = FromPage(-2.3f, 8);
  record.mer = FromPage(38.6f, 8);
  return record;
}

// The downstream page answered 500 three minutes after the last good read.
inline RunRecord Stored() {
  RunRecord record;
  record.upstream = ReadPage(kUpstreamUrl);
  record.downstream =
      FailedPage(kDownstreamUrl, {true, 500, 160, 0.004, "", true, ""}, true, Age(184.25), 2);
  record.tx = FromPage(44.7f, 4);
  record.rx = FromStore(-2.3f);
  record.mer = FromStore(38.6f);
  return record;
}

// Nothing listens; the last good read was an hour and a half ago.
inline RunRecord FailedConnection() {
  RunRecord record;
  const FetchResult refused{false, 0, 0, 0.001, kRefused, false, ""};
  record.upstream = FailedPage(kUpstreamUrl, refused, false, Age(5400), 0);
  record.downstream = FailedPage(kDownstreamUrl, refused, false, Age(5400), 0);
  return record;
}

// Both pages are error pages, and the store has never been written.
inline RunRecord NoReadings() {
  RunRecord record;
  const FetchResult not_found{true, 404, 150, 0.003, "", true, ""};
  record.upstream = FailedPage(kUpstreamUrl, not_found, false, NeverStored(), 0);
  record.downstream = FailedPage(kDownstreamUrl, not_found, false, NeverStored(), 0);
  return record;
}

// The downstream body stopped inside the MER row, before its first cell; the
// store is too old to stand in, so RX is the page's and MER is missing.
inline RunRecord CutDownstream() {
  RunRecord record;
  record.upstream = ReadPage(kUpstreamUrl);
  record.downstream = FailedPage(
      kDownstreamUrl,
      {true, 200, 9000, 0.02, "transfer closed with 9000 bytes remaining to read", false, ""},
      false, Age(900), 0);
  record.tx = FromPage(44.7f, 4);
  record.rx = FromPage(-2.3f, 8);
  record.mer = Missing();
  return record;
}

// Both pages read, with their channels: downstream one locked and one not,
// whose cells say N/A; upstream one without a lock row, a T2 cell of N/A and
// a T4 count at the top of 64 bits.
inline RunRecord WithChannels() {
  RunRecord record = Fresh();
  DownstreamChannel locked;
  locked.channel_id = 1;
  locked.frequency_hz = 591000000;
  locked.locked = true;
  locked.modulation = "256QAM";
  locked.rx_dbmv = -2.3f;
  locked.mer_db = 38.6f;
  locked.pre_rs_errors = 4294967297;
  locked.post_rs_errors = 12;
  DownstreamChannel unlocked;
  unlocked.channel_id = 2;
  unlocked.locked = false;
  record.downstream_channels.channels = {locked, unlocked};
  UpstreamChannel up;
  up.channel_id = 3;
  up.frequency_hz = 25800000;
  up.modulation = "ATDMA";
  up.tx_dbmv = 44.7f;
  up.timeouts = {0, std::nullopt, 2, 18446744073709551615u};
  record.upstream_channels.channels = {up};
  return record;
}

}  // namespace record_cases
