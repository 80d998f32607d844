/*
 * Checks the status line and exit code that CheckReport builds from a run's records and
 * thresholds. Helper functions build records as a run leaves them: a read page, a failed page with
 * or without a fresh stored copy, a good run, and runs where one or both pages failed; test cases
 * then change single fields. Each case compares the whole line, including the readings after "|",
 * and the exit code. ReadingState and CheckUnknownLine are checked separately.
 */
#include "formats/check_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The critical range is tested before the warning range: for TX 29.9 lies outside 30:54 and is
// critical, while 30 is inside it but outside 35:51 and is a warning.
TEST(ReadingStateTest, CriticalWinsOverWarning) {
  const CheckThresholds defaults = DefaultCheckThresholds();
  const struct {
    double value;
    int state;
  } tx_cases[] = {{29.9, kCheckCritical}, {30, kCheckWarning},   {34.9, kCheckWarning},
                  {35, kCheckOk},         {51, kCheckOk},        {51.1, kCheckWarning},
                  {54, kCheckWarning},    {54.1, kCheckCritical}};
  for (const auto& c : tx_cases) EXPECT_EQ(ReadingState(c.value, defaults.tx), c.state) << c.value;

  // A critical range inside the warning range still wins.
  ReadingThresholds narrow{{0, 100}, {40, 50}};
  // 60 is inside the warning range 0:100 but outside the critical range 40:50, so it is critical
  // even though the critical range sits inside the warning one.
  EXPECT_EQ(ReadingState(60, narrow), kCheckCritical);
  EXPECT_EQ(ReadingState(45, narrow), kCheckOk);
  EXPECT_EQ(ReadingState(101, narrow), kCheckCritical);
}

// Records as a run leaves them.
PageRecord ReadPage() {
  PageRecord page;
  page.fetch.responded = true;
  page.fetch.http_status = 200;
  page.read = true;
  return page;
}

// With fresh_store set, the bridge marks both entries replaced and held; the stored age is always
// known and equal to age.
PageRecord FailedPage(bool responded, int http_status, const char* error, bool fresh_store,
                      double age) {
  PageRecord page;
  page.fetch.responded = responded;
  page.fetch.http_status = http_status;
  page.fetch.error = error;
  page.bridge.fresh = fresh_store;
  page.bridge.age_seconds = age;
  page.bridge.replaced[0] = page.bridge.replaced[1] = fresh_store;
  page.bridge.held[0] = page.bridge.held[1] = fresh_store;
  page.stored_age = {StoredAge::State::kKnown, age};
  return page;
}

RunRecord GoodRun() {
  RunRecord record;
  record.upstream = ReadPage();
  record.downstream = ReadPage();
  record.tx = {44.75f, ReadingSource::kPage, 4, true};
  record.rx = {3, ReadingSource::kPage, 8, true};
  record.mer = {38.25f, ReadingSource::kPage, 8, true};
  return record;
}

// The upstream page read, the downstream page not.
RunRecord DownstreamFailed(bool responded, int http_status, const char* error, bool fresh_store) {
  RunRecord record = GoodRun();
  record.downstream = FailedPage(responded, http_status, error, fresh_store, 0.2);
  // A stale store leaves the downstream readings with no source and a zero value, so the report
  // counts them missing.
  const ReadingSource source = fresh_store ? ReadingSource::kStored : ReadingSource::kNone;
  // The run holds a stored reading current while its own page is young.
  record.rx = {fresh_store ? 3.0f : 0.0f, source, 0, fresh_store};
  record.mer = {fresh_store ? 38.25f : 0.0f, source, 0, fresh_store};
  return record;
}

// Neither page answered.
RunRecord Unreachable(bool fresh_store) {
  RunRecord record;
  const char error[] = "Couldn't connect to server";
  // The upstream page's error and age are copied to the downstream page, so both sides report the
  // same failure.
  record.upstream = FailedPage(false, 0, error, fresh_store, fresh_store ? 125.4 : 900);
  record.downstream = record.upstream;
  if (fresh_store) {
    record.tx = {44.75f, ReadingSource::kStored, 0, true};
    record.rx = {3, ReadingSource::kStored, 0, true};
    record.mer = {38.25f, ReadingSource::kStored, 0, true};
  }
  return record;
}

struct ReportCase {
  const char* name;
  RunRecord record;
  CheckThresholds thresholds;
  const char* line;
  int exit_code;
};

// The defaults with one range replaced.
CheckThresholds With(ReadingThresholds CheckThresholds::*reading,
                     AlertRange ReadingThresholds::*level, const char* range) {
  CheckThresholds thresholds = DefaultCheckThresholds();
  std::string why;
  // EXPECT rather than ASSERT because a helper returning a value cannot use ASSERT.
  EXPECT_TRUE(ParseAlertRange(range, thresholds.*reading.*level, why)) << range << ": " << why;
  return thresholds;
}

TEST(CheckReportTest, WholeStatusLines) {
  const CheckThresholds defaults = DefaultCheckThresholds();
  RunRecord tx_high = GoodRun();
  tx_high.tx.value = 52.5f;
  RunRecord tx_high_rx_low = tx_high;
  tx_high_rx_low.rx.value = -15.25f;
  RunRecord mer_low_stored = Unreachable(true);
  mer_low_stored.mer.value = 31.5f;
  RunRecord upstream_stored = GoodRun();
  upstream_stored.upstream = FailedPage(true, 500, "", true, 61);
  upstream_stored.tx.source = ReadingSource::kStored;
  RunRecord mer_33_1 = GoodRun();
  // 33.1f widened to double is just below 33.1, yet the case expects OK against "33.1:", which
  // shows readings are judged by their printed value.
  mer_33_1.mer.value = 33.1f;
  // A page cut off inside the level row: read, but no MER cells.
  RunRecord no_mer_cells = GoodRun();
  no_mer_cells.mer = {0, ReadingSource::kNone, 0};
  // The expected line shows "|" becoming "/", ";" becoming "," and CR and LF becoming spaces, so
  // the error cannot split the line or the readings after "|".
  RunRecord odd_error = DownstreamFailed(false, 0, "a|b;\r\nc", false);
  // A good upstream page lets two-hour-old downstream readings stand in.
  RunRecord downstream_old = DownstreamFailed(true, 404, "", true);
  downstream_old.downstream.stored_age.seconds = 7200;
  // Marking the stored readings not current makes the report call them missing and give their age,
  // although their source is still kStored.
  downstream_old.rx.current = downstream_old.mer.current = false;
  // The clock was set back a day after the last good page.
  RunRecord clock_behind = Unreachable(true);
  clock_behind.upstream.stored_age = {StoredAge::State::kClockBehind, 0};
  clock_behind.downstream.stored_age = clock_behind.upstream.stored_age;
  for (ReadingRecord* reading : {&clock_behind.tx, &clock_behind.rx, &clock_behind.mer}) {
    reading->current = false;
  }

  // Ages print in whole seconds: 125.4 shows as 125 and 0.2 as 0. Only readings that are present
  // appear after "|", and any missing reading makes the line CRITICAL.
  const ReportCase cases[] = {
      {"fresh", GoodRun(), defaults,
       "MODEM OK - TX 44.75 dBmV, RX 3 dBmV, MER 38.25 dB | tx=44.75;35:51;30:54 "
       "rx=3;-7:7;-15:15 mer=38.25;33:;30:",
       kCheckOk},
      {"stored: a fresh store stands in for both pages", Unreachable(true), defaults,
       "MODEM OK - TX 44.75 dBmV (stored, last good page 125 s ago), RX 3 dBmV (stored, last "
       "good page 125 s ago), MER 38.25 dB (stored, last good page 125 s ago), upstream page "
       "not read: no response: Couldn't connect to server, downstream page not read: no "
       "response: Couldn't connect to server | tx=44.75;35:51;30:54 rx=3;-7:7;-15:15 "
       "mer=38.25;33:;30:",
       kCheckOk},
      {"stored: the upstream page alone", upstream_stored, defaults,
       "MODEM OK - TX 44.75 dBmV (stored, last good page 61 s ago), RX 3 dBmV, MER 38.25 dB, "
       "upstream page not read: no readings in the page (HTTP 500) | tx=44.75;35:51;30:54 "
       "rx=3;-7:7;-15:15 mer=38.25;33:;30:",
       kCheckOk},
      {"stored: the downstream page alone", DownstreamFailed(true, 404, "", true), defaults,
       "MODEM OK - TX 44.75 dBmV, RX 3 dBmV (stored, last good page 0 s ago), MER 38.25 dB "
       "(stored, last good page 0 s ago), downstream page not read: no readings in the page "
       "(HTTP 404) | tx=44.75;35:51;30:54 rx=3;-7:7;-15:15 mer=38.25;33:;30:",
       kCheckOk},
      {"stored downstream readings older than the window do not count", downstream_old, defaults,
       "MODEM CRITICAL - TX 44.75 dBmV, RX missing (the downstream page has not been read for "
       "7200 s), MER missing (the downstream page has not been read for 7200 s), downstream "
       "page not read: no readings in the page (HTTP 404) | tx=44.75;35:51;30:54",
       kCheckCritical},
      {"stored readings of a clock set back have no age and do not count", clock_behind, defaults,
       "MODEM CRITICAL - TX missing (the clock is behind the time the upstream page was last "
       "read), RX missing (the clock is behind the time the downstream page was last read), MER "
       "missing (the clock is behind the time the downstream page was last read), upstream page "
       "not read: no response: Couldn't connect to server, downstream page not read: no "
       "response: Couldn't connect to server",
       kCheckCritical},
      {"failed connection, stale store", Unreachable(false), defaults,
       "MODEM CRITICAL - TX missing, RX missing, MER missing, upstream page not read: no "
       "response: Couldn't connect to server, downstream page not read: no response: Couldn't "
       "connect to server",
       kCheckCritical},
      {"no readings: HTTP 404, stale store", DownstreamFailed(true, 404, "", false), defaults,
       "MODEM CRITICAL - TX 44.75 dBmV, RX missing, MER missing, downstream page not read: no "
       "readings in the page (HTTP 404) | tx=44.75;35:51;30:54",
       kCheckCritical},
      {"warning", tx_high, defaults,
       "MODEM WARNING - TX 52.5 dBmV (warning: outside 35:51), RX 3 dBmV, MER 38.25 dB | "
       "tx=52.5;35:51;30:54 rx=3;-7:7;-15:15 mer=38.25;33:;30:",
       kCheckWarning},
      {"critical: the worst reading decides", tx_high_rx_low, defaults,
       "MODEM CRITICAL - TX 52.5 dBmV (warning: outside 35:51), RX -15.25 dBmV (critical: "
       "outside -15:15), MER 38.25 dB | tx=52.5;35:51;30:54 rx=-15.25;-7:7;-15:15 "
       "mer=38.25;33:;30:",
       kCheckCritical},
      {"a stored reading is judged by its value", mer_low_stored, defaults,
       "MODEM WARNING - TX 44.75 dBmV (stored, last good page 125 s ago), RX 3 dBmV (stored, "
       "last good page 125 s ago), MER 31.5 dB (stored, last good page 125 s ago, warning: "
       "below 33), upstream page not read: no response: Couldn't connect to server, "
       "downstream page not read: no response: Couldn't connect to server | "
       "tx=44.75;35:51;30:54 rx=3;-7:7;-15:15 mer=31.5;33:;30:",
       kCheckWarning},
      {"alert inside a range", GoodRun(),
       With(&CheckThresholds::rx, &ReadingThresholds::critical, "@~:3"),
       "MODEM CRITICAL - TX 44.75 dBmV, RX 3 dBmV (critical: inside ~:3), MER 38.25 dB | "
       "tx=44.75;35:51;30:54 rx=3;-7:7;@~:3 mer=38.25;33:;30:",
       kCheckCritical},
      {"judged as printed: 33.1 is not below 33.1", mer_33_1,
       With(&CheckThresholds::mer, &ReadingThresholds::warning, "33.1:"),
       "MODEM OK - TX 44.75 dBmV, RX 3 dBmV, MER 33.1 dB | tx=44.75;35:51;30:54 "
       "rx=3;-7:7;-15:15 mer=33.1;33.1:;30:",
       kCheckOk},
      {"a page read without cells for a reading", no_mer_cells, defaults,
       "MODEM CRITICAL - TX 44.75 dBmV, RX 3 dBmV, MER missing (no cells in the downstream "
       "page) | tx=44.75;35:51;30:54 rx=3;-7:7;-15:15",
       kCheckCritical},
      {"the client's words cannot break the line", odd_error, defaults,
       "MODEM CRITICAL - TX 44.75 dBmV, RX missing, MER missing, downstream page not read: no "
       "response: a/b,  c | tx=44.75;35:51;30:54",
       kCheckCritical},
  };
  for (const ReportCase& c : cases) {
    const CheckOutcome outcome = CheckReport(c.record, c.thresholds);
    // The outcome must hold exactly one line.
    EXPECT_EQ(outcome.lines, std::vector<std::string>{c.line}) << c.name;
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.name;
  }
}

// The line starts "MODEM UNKNOWN - " and gets the same cleaning as errors in the report: "1|2\n:"
// becomes "1/2 :".
TEST(CheckUnknownLineTest, NamesTheTroubleOnOneLine) {
  EXPECT_EQ(CheckUnknownLine("-TXWARN=1|2\n: not a range"),
            "MODEM UNKNOWN - -TXWARN=1/2 : not a range");
}

}  // namespace
