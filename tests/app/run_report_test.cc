/*
 * Runs the modem reader end to end against a fake fetcher that serves page bodies by URL, a fake
 * registry acting as the store and a fake clock counting in days, then checks what each report
 * mode renders. The fixture keeps one store and clock across the runs of a test, so a run sees
 * what earlier runs saved. Those saves include stored readings that stand in for failed pages
 * within a window, the ages of those readings, and counter histories whose growth the check
 * judges. Saves are read back from the registry's call log, and verbose lines are compared word
 * for word.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/report.h"
#include "app/switches.h"
#include "app/threshold_switches.h"
#include "formats/verbose_report.h"
#include "modem/modem_address.h"
#include "run/read_modem.h"
#include "tests/store/fake_store.h"

namespace {

// The URLs below are this host followed by each page's CGI path;
// FetchesUpstreamThenDownstreamEachOnce relies on them matching what the reader requests.
const char kHost[] = "127.0.0.1:8080";
const char kUpstreamUrl[] = "http://127.0.0.1:8080/cgi-bin/VmRouterStatusUpstreamCfgCgi";
const char kDownstreamUrl[] = "http://127.0.0.1:8080/cgi-bin/VmRouterStatusDownstreamCfgCgi";

// TX 40.5 and 43.5 average to 42.
const char kUpstreamPage[] =
    "<tr>\r\n<td>Power Level (dBmV)</td>\r\n<td>40.5</td>\r\n<td>43.5</td>\r\n"
    "<tr>\r\n<td>T1 Timeouts</td>\r\n<td>99.0</td>\r\n";
// RX 1.5 and 2.5 average to 2; MER 38.5 and 38.7 to 38.6.
const char kDownstreamPage[] =
    "<tr>\r\n<td>Power Level (dBmV)</td>\r\n<td>1.5</td>\r\n<td>2.5</td>\r\n"
    "<tr>\r\n<td>RxMER (dB)</td>\r\n<td>38.5</td>\r\n<td>38.7</td>\r\n"
    "<tr>\r\n<td>Pre RS Errors</td>\r\n<td>12.0</td>\r\n";

// Serves bodies by URL; a URL without a body gets no response.
class FakeFetcher : public Fetcher {
 public:
  // Appends the body for |url| to |buffer| and reports HTTP 200 with its size; the deadline is
  // ignored and the clock never moves, so every fetch takes 0 s.
  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline) override {
    requested.push_back(url);
    FetchResult result;
    auto it = pages.find(url);
    if (it == pages.end()) {
      result.error = "Could not connect to server";
      return result;
    }
    buffer.insert(buffer.end(), it->second.begin(), it->second.end());
    result.responded = true;
    // A cut page still delivers every byte it has with status 200; only |whole| and the error mark
    // it as incomplete.
    result.whole = cut.count(url) == 0;
    if (!result.whole) result.error = "transfer closed with bytes remaining to read";
    result.http_status = 200;
    result.bytes = it->second.size();
    return result;
  }
  std::map<std::string, std::string> pages;
  // Pages whose body arrives, but not whole.
  std::set<std::string> cut;
  // Every URL asked for, in order, whether served or not.
  std::vector<std::string> requested;
};

class FakeSink : public OutputSink {
 public:
  // Reports itself as not a console; |fail| makes every write fail.
  bool IsConsole() const override { return false; }
  bool Write(const char* data, std::size_t size) override {
    if (fail) return false;
    written.append(data, size);
    return true;
  }
  std::string LastError() const override { return "broken"; }
  std::string written;
  bool fail = false;
};

// One fetcher, registry and clock serve every run of a test, so each run reads the store that the
// runs before it left.
class RunTest : public ::testing::Test {
 protected:
  void ServeBothPages() {
    fetcher.pages[kUpstreamUrl] = kUpstreamPage;
    fetcher.pages[kDownstreamUrl] = kDownstreamPage;
  }

  // One run with |parameters|; returns what reached standard output.
  std::string Run(const Parameters& parameters) {
    // Each call is a full run: ReadModem fetches both pages and updates the store before the
    // report is rendered and written, so two calls advance the store twice.
    FakeSink sink;
    EXPECT_TRUE(WriteReport(
        RenderReport(ChooseReportMode(parameters), DefaultCheckThresholds(), ReadModem(context)),
        &sink));
    return sink.written;
  }

  // Names of the values saved, in order.
  std::vector<std::string> Saves() const {
    std::vector<std::string> names;
    // Registry calls are logged as "SetBinary <name> ..."; the name starts after the 10-character
    // prefix and runs to the next space, so "SetBinary LastTX ..." yields LastTX.
    for (const std::string& call : registry.calls) {
      if (call.rfind("SetBinary ", 0) == 0)
        names.push_back(call.substr(10, call.find(' ', 10) - 10));
    }
    return names;
  }

  FakeFetcher fetcher;
  FakeRegistry registry;
  // The clock counts days, so tests move it by minutes / 1440.
  FakeClock clock{46000.5};
  RunContext context{fetcher, registry, clock, kHost, '.'};
};

TEST_F(RunTest, ReportsBothModesFromGoodPages) {
  ServeBothPages();
  // -LEVELS prints RX plus 20, then TX, each times 1000: RX 2 gives 22000 and TX 42 gives 42000.
  // Switches match whatever their case and may start with /, and given both -levels and -SNR the
  // SNR report is written.
  EXPECT_EQ(Run({"-LEVELS"}), "22000\r\n42000\r\n0\r\n0\r\n");
  // The SNR report's first line is MER 38.6 times 1000.
  EXPECT_EQ(Run({"/snr"}), "38600\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(Run({"-levels", "-SNR"}), "38600\r\n0\r\n0\r\n0\r\n");
}

// The outputs people read give the mean of the cells as a person computes
// it; the four-line report keeps the 32-bit arithmetic, and so does the store.
TEST_F(RunTest, PeopleReadTheMeanOfTheCellsTheGrapherThe32BitAverage) {
  // 16777216, 1 and 1: the 32-bit sum rounds each 1 away.
  fetcher.pages[kUpstreamUrl] =
      "<td>Power Level (dBmV)</td>\r\n<td>16777216</td>\r\n<td>1.0</td>\r\n<td>1.0</td>\r\n"
      "<td>T1 Timeouts</td>\r\n";
  // Eight cells summing to 24: 2.9999998 in 32 bits.
  std::string downstream = "<td>Power Level (dBmV)</td>\r\n";
  for (const char* cell : {"3.1", "2.9", "2.4", "3.2", "3.1", "4.1", "3.3", "1.9"}) {
    downstream += std::string("<td>") + cell + "</td>\r\n";
  }
  // The row after the power cells supplies MER, here with no header cell of its own.
  downstream += "<tr>\r\n<td>38.6</td>\r\n<td>Pre RS Errors</td>\r\n";
  fetcher.pages[kDownstreamUrl] = downstream;

  // For a person TX is 16777218 / 3 = 5592406, outside 30:54, so the check is critical; RX reads
  // 3.
  const std::string check = Run({"-CHECK"});
  EXPECT_EQ(check.substr(0, check.find(" | ")),
            "MODEM CRITICAL - TX 5592406 dBmV (critical: outside 30:54), RX 3 dBmV, MER 38.6 dB");
  EXPECT_NE(check.find(" rx=3;"), std::string::npos) << check;
  const std::string json = Run({"-JSON"});
  EXPECT_NE(json.find("\"tx_dbmv\":5592406,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"rx_dbmv\":3,"), std::string::npos) << json;
  const std::string metrics = Run({"-PROMETHEUS"});
  EXPECT_NE(metrics.find("\nmodem_upstream_tx_dbmv 5592406\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("\nmodem_downstream_rx_dbmv 3\n"), std::string::npos) << metrics;
  // The four-line report takes the 32-bit TX, 16777216 / 3 rounded to the float 5592405.5, times
  // 1000; the 32-bit RX 2.9999998 plus 20 comes out as 23000.
  EXPECT_EQ(Run({"-LEVELS"}), "23000\r\n5592405500\r\n0\r\n0\r\n");

  // Standing in for failed pages, the stored 32-bit readings are printed.
  fetcher.pages.clear();
  // One minute later with no pages, the stored 32-bit values stand in, so the check now shows them
  // unrounded and marked as stored.
  clock.now += 1.0 / 1440;
  const std::string stored = Run({"-CHECK"});
  EXPECT_NE(stored.find("TX 5592405.5 dBmV (stored"), std::string::npos) << stored;
  EXPECT_NE(stored.find("RX 2.9999998 dBmV (stored"), std::string::npos) << stored;
  EXPECT_EQ(Run({"-LEVELS"}), "23000\r\n5592405500\r\n0\r\n0\r\n");
}

TEST_F(RunTest, FetchesUpstreamThenDownstreamEachOnce) {
  ServeBothPages();
  Run({"-LEVELS"});
  EXPECT_EQ(fetcher.requested, (std::vector<std::string>{kUpstreamUrl, kDownstreamUrl}));
}

TEST_F(RunTest, WithoutSwitchWritesNothingButStillStores) {
  ServeBothPages();
  // LastReport is saved once per page read, after that page's own readings.
  EXPECT_EQ(Run({}), "");
  // A new store's first save marks it as the modem's.
  EXPECT_EQ(Saves(),
            (std::vector<std::string>{"ModemAddress", "LastTX", "LastReport", "LastUpstreamPage",
                                      "LastRX", "LastMER", "LastReport", "LastDownstreamPage"}));
}

TEST_F(RunTest, UnreachableModemWithEmptyStoreReportsZeros) {
  // Nothing fetched and nothing stored: every line is 0 and no value is saved, so a failed run
  // leaves the store as it was.
  EXPECT_EQ(Run({"-LEVELS"}), "0\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(Run({"-SNR"}), "0\r\n0\r\n0\r\n0\r\n");
  EXPECT_TRUE(Saves().empty());
}

TEST_F(RunTest, FailedPagesShortlyAfterGoodRunReportStoredReadings) {
  ServeBothPages();
  const std::string good = Run({"-LEVELS"});
  fetcher.pages.clear();

  clock.now += 5.0 / 1440;
  // Five minutes after the good run the stored readings reproduce its report exactly; at twelve
  // minutes they are too old and the report falls back to zeros.
  EXPECT_EQ(Run({"-LEVELS"}), good) << "5 minutes later";
  clock.now += 7.0 / 1440;
  EXPECT_EQ(Run({"-LEVELS"}), "0\r\n0\r\n0\r\n0\r\n") << "12 minutes later";
}

TEST_F(RunTest, PageWithoutReadingsIsBridgedLikeAFailedFetch) {
  ServeBothPages();
  Run({"-SNR"});
  // A 200 response with no readings counts as a failed fetch, so the stored MER from one minute
  // earlier is reported.
  fetcher.pages[kDownstreamUrl] = "<html>404 Not Found</html>";
  clock.now += 1.0 / 1440;
  EXPECT_EQ(Run({"-SNR"}), "38600\r\n0\r\n0\r\n0\r\n");
}

TEST_F(RunTest, OutputFailureComesAfterTheStoreIsUpdated) {
  ServeBothPages();
  FakeSink sink;
  sink.fail = true;
  // ReadModem runs before the report is written, so all eight saves of a good run land even though
  // the sink refuses every byte.
  const RunRecord record = ReadModem(context);
  EXPECT_FALSE(
      WriteReport(RenderReport(ReportMode::kLevels, DefaultCheckThresholds(), record), &sink));
  EXPECT_EQ(Saves().size(), 8u);
}

// What the record says of each reading after a good run and then a run in
// which the pages behave as the case says, |minutes| later.
TEST_F(RunTest, RecordSaysWhereEachReadingCameFrom) {
  // Each case starts from a fresh store seeded by one good run; expected ages are seconds since
  // that run, minutes times 60.
  struct Case {
    const char* name;
    const char* upstream;    // null: no response
    const char* downstream;  // null: no response
    double minutes;
    ReadingSource tx, rx, mer;
    Reading tx_value, rx_value, mer_value;
    std::int32_t tx_cells, rx_cells, mer_cells;
    double age_seconds;  // of the bridged downstream page
    const char* downstream_error;
  };
  const Case cases[] = {
      {"both pages read", kUpstreamPage, kDownstreamPage, 1, ReadingSource::kPage,
       ReadingSource::kPage, ReadingSource::kPage, 42, 2, 38.6f, 2, 2, 2, 0, ""},
      {"downstream refused, store fresh", kUpstreamPage, nullptr, 5, ReadingSource::kPage,
       ReadingSource::kStored, ReadingSource::kStored, 42, 2, 38.6f, 2, 0, 0, 300,
       "no response: Could not connect to server"},
      // The good upstream page lets the old downstream readings stand in;
      // their age is that of the last good run.
      {"downstream refused, store 2 hours old", kUpstreamPage, nullptr, 120, ReadingSource::kPage,
       ReadingSource::kStored, ReadingSource::kStored, 42, 2, 38.6f, 2, 0, 0, 7200,
       "no response: Could not connect to server"},
      {"both refused, store fresh", nullptr, nullptr, 5, ReadingSource::kStored,
       ReadingSource::kStored, ReadingSource::kStored, 42, 2, 38.6f, 0, 0, 0, 300,
       "no response: Could not connect to server"},
      {"both refused, store stale", nullptr, nullptr, 12, ReadingSource::kNone,
       ReadingSource::kNone, ReadingSource::kNone, 0, 0, 0, 0, 0, 0, 720,
       "no response: Could not connect to server"},
      {"no readings in either page, store stale", "<html>404</html>", "<html>404</html>", 12,
       ReadingSource::kNone, ReadingSource::kNone, ReadingSource::kNone, 0, 0, 0, 0, 0, 0, 720,
       "no readings in the page (HTTP 200)"},
      {"downstream cut before MER, store stale", nullptr,
       "<td>Power Level (dBmV)</td>\r\n<td>3.5</td>\r\n<tr>\r\n<td>38.5</td>\r\n", 12,
       ReadingSource::kNone, ReadingSource::kPage, ReadingSource::kPage, 0, 3.5f, 38.5f, 0, 1, 1, 0,
       ""},
      {"MER row empty, store stale", nullptr,
       "<td>Power Level (dBmV)</td>\r\n<td>3.5</td>\r\n<tr>\r\n<td>Pre RS Errors</td>\r\n", 12,
       ReadingSource::kNone, ReadingSource::kPage, ReadingSource::kNone, 0, 3.5f, 0, 0, 1, 0, 720,
       "no readings in the page (HTTP 200)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset store and clock so no case sees another case's saves.
    registry = FakeRegistry();
    clock.now = 46000.5;
    ServeBothPages();
    // The seeding run stores TX 42, RX 2 and MER 38.6 at the starting time.
    ReadModem(context);

    fetcher.pages.clear();
    if (c.upstream != nullptr) fetcher.pages[kUpstreamUrl] = c.upstream;
    if (c.downstream != nullptr) fetcher.pages[kDownstreamUrl] = c.downstream;
    clock.now += c.minutes / 1440;
    const RunRecord record = ReadModem(context);

    EXPECT_EQ(record.tx.source, c.tx);
    EXPECT_EQ(record.rx.source, c.rx);
    EXPECT_EQ(record.mer.source, c.mer);
    EXPECT_EQ(record.tx.value, c.tx_value);
    EXPECT_EQ(record.rx.value, c.rx_value);
    EXPECT_EQ(record.mer.value, c.mer_value);
    EXPECT_EQ(record.tx.cells, c.tx_cells);
    EXPECT_EQ(record.rx.cells, c.rx_cells);
    EXPECT_EQ(record.mer.cells, c.mer_cells);
    EXPECT_EQ(record.upstream.url, kUpstreamUrl);
    EXPECT_EQ(record.downstream.url, kDownstreamUrl);
    // PageError gives the downstream outcome as text; the cases expect it empty exactly when the
    // page was read.
    EXPECT_EQ(PageError(record.downstream), c.downstream_error);
    // Only a page that was not read has a bridge age to compare.
    if (!record.downstream.read) {
      EXPECT_NEAR(record.downstream.bridge.age_seconds, c.age_seconds, 0.01);
    }
  }
}

TEST_F(RunTest, StandInsFromAStoreThatNeverHeldAReadingAreNoReadings) {
  fetcher.pages[kUpstreamUrl] = kUpstreamPage;
  const RunRecord record = ReadModem(context);
  // The bridge counts as fresh and marks the first reading replaced, yet a store with no saved
  // readings has nothing to stand in, so RX and MER have no source.
  EXPECT_TRUE(record.downstream.bridge.fresh);
  EXPECT_TRUE(record.downstream.bridge.replaced[0]);
  EXPECT_EQ(record.rx.source, ReadingSource::kNone);
  EXPECT_EQ(record.mer.source, ReadingSource::kNone);
  EXPECT_EQ(record.tx.source, ReadingSource::kPage);
}

TEST_F(RunTest, VerboseLinesTellEachStep) {
  // The store location and base name fix the store path printed on the first verbose line.
  ScopedStoreLocation location;
  StoreBaseName = "modemprobe";
  ServeBothPages();
  ReadModem(context);
  // The second run gets only the upstream page, two minutes after the first, so the downstream
  // readings come from the store at 120 s old.
  fetcher.pages.erase(kDownstreamUrl);
  clock.now += 2.0 / 1440;
  // 108 bytes is the length of kUpstreamPage; T1 99 belongs to column 1 alone, since only one cell
  // follows its header.
  const std::vector<std::string> expected = {
      "modemprobe: store: HKEY_CURRENT_USER\\Software\\Velmarin\\modemprobe",
      "modemprobe: upstream: GET http://127.0.0.1:8080/cgi-bin/VmRouterStatusUpstreamCfgCgi",
      "modemprobe: upstream: HTTP 200, 108 bytes in 0 s",
      "modemprobe: upstream: TX 42 dBmV, averaged from 2 cells",
      "modemprobe: upstream: read; its readings are stored",
      "modemprobe: upstream: channel in column 1: TX 40.5 dBmV, T1 99, T2 none, T3 none, T4 none",
      "modemprobe: upstream: channel in column 2: TX 43.5 dBmV, T1 none, T2 none, T3 none, T4 "
      "none",
      "modemprobe: downstream: GET http://127.0.0.1:8080/cgi-bin/VmRouterStatusDownstreamCfgCgi",
      "modemprobe: downstream: no response after 0 s: Could not connect to server",
      "modemprobe: downstream: RX 2 dBmV, from the store",
      "modemprobe: downstream: MER 38.6 dB, from the store",
      "modemprobe: downstream: not read; the page was last read 120 s ago; the stored readings "
      "stand in",
  };
  EXPECT_EQ(VerboseLines(ReadModem(context)), expected);
}

// Runs in a row against one store, each some minutes after the one before,
// with the pages behaving as the step says. What the check, the structured
// formats and the four-line report make of the downstream readings after the
// last step.
TEST_F(RunTest, DownstreamReadingsOverASequenceOfRuns) {
  struct Step {
    double minutes;          // since the step before; negative: the clock was set back
    const char* upstream;    // null: no response
    const char* downstream;  // null: no response
  };
  const Step good{5, kUpstreamPage, kDownstreamPage};
  const Step downstream_refused{5, kUpstreamPage, nullptr};
  const Step downstream_empty{5, kUpstreamPage, ""};
  const Step both_refused{5, nullptr, nullptr};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    ReadingSource rx;
    std::optional<double> age;  // of the downstream readings
    int check;
    const char* levels_line_1;  // the four-line report's first line
    bool served;                // the run holds RX current; Prometheus serves it
  };
  // 24 refused runs of 5 minutes make two hours after the good run; 288 of them make a day.
  std::vector<Step> two_hours_refused = {good};
  for (int i = 0; i < 24; ++i) two_hours_refused.push_back(downstream_refused);
  std::vector<Step> a_day_refused = {good};
  for (int i = 0; i < 288; ++i) a_day_refused.push_back(downstream_refused);
  // Hours of refusal stay critical and unserved though stored values still fill the four-line
  // report. A clock set back a day leaves no age at all, while half a minute back counts as 0.
  // Both refused at 12 minutes leaves no reading and a first line of 0, whereas a downstream never
  // readable prints 20000, the offset alone.
  const Case cases[] = {
      {"a good run", {good}, ReadingSource::kPage, 0.0, kCheckOk, "22000", true},
      {"downstream refused, 5 minutes after a good run",
       {good, downstream_refused},
       ReadingSource::kStored,
       300.0,
       kCheckOk,
       "22000",
       true},
      // The upstream page keeps the bridge fresh for the four-line report;
      // the downstream readings are two hours old all the same.
      {"downstream refused for two hours while upstream answers", two_hours_refused,
       ReadingSource::kStored, 7200.0, kCheckCritical, "22000", false},
      {"downstream refused for a day while upstream answers", a_day_refused, ReadingSource::kStored,
       86400.0, kCheckCritical, "22000", false},
      {"downstream never readable",
       {downstream_empty, downstream_empty, downstream_empty},
       ReadingSource::kNone,
       std::nullopt,
       kCheckCritical,
       "20000",
       false},
      {"the clock set back a day, both pages refused",
       {good, {-1440, nullptr, nullptr}},
       ReadingSource::kStored,
       std::nullopt,
       kCheckCritical,
       "22000",
       false},
      {"the clock set back half a minute counts as no time at all",
       {good, {-0.5, nullptr, nullptr}},
       ReadingSource::kStored,
       0.0,
       kCheckOk,
       "22000",
       true},
      {"both refused past the window",
       {good, both_refused, both_refused, {2, nullptr, nullptr}},
       ReadingSource::kNone,
       std::nullopt,
       kCheckCritical,
       "0",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry = FakeRegistry();
    clock.now = 46000.5;
    RunRecord record;
    for (const Step& step : c.steps) {
      fetcher.pages.clear();
      if (step.upstream != nullptr) fetcher.pages[kUpstreamUrl] = step.upstream;
      if (step.downstream != nullptr) fetcher.pages[kDownstreamUrl] = step.downstream;
      clock.now += step.minutes / 1440;
      record = ReadModem(context);
    }
    EXPECT_EQ(record.rx.source, c.rx);
    EXPECT_EQ(record.mer.source, c.rx);
    // ReadingAge gives seconds since the reading was taken, or nothing when no age can be told.
    const std::optional<double> age = ReadingAge(record.rx, record.downstream);
    EXPECT_EQ(age.has_value(), c.age.has_value());
    if (age && c.age) {
      EXPECT_NEAR(*age, *c.age, 0.01);
    }
    EXPECT_EQ(RenderReport(ReportMode::kCheck, DefaultCheckThresholds(), record).exit_code,
              c.check);
    EXPECT_EQ(RenderReport(ReportMode::kLevels, DefaultCheckThresholds(), record).lines[0],
              c.levels_line_1);
    // rx.current should decide whether Prometheus exposes the RX metric; the lines below check
    // that the two agree.
    EXPECT_EQ(record.rx.current, c.served);
    const std::vector<std::string> exposition =
        RenderReport(ReportMode::kPrometheus, DefaultCheckThresholds(), record).lines;
    const bool served = std::any_of(
        exposition.begin(), exposition.end(),
        [](const std::string& line) { return line.rfind("modem_downstream_rx_dbmv ", 0) == 0; });
    EXPECT_EQ(served, c.served);
  }
}

// A store written before each page's time was kept: the bridge's one time
// stands in for both, once, and is not renewed by the other page afterwards.
TEST_F(RunTest, StoreWithoutPageTimesStartsFromTheBridgesTime) {
  // The store holds only the three readings and one LastReport time, three minutes back, with no
  // LastUpstreamPage or LastDownstreamPage.
  const std::string key = "\\Software\\Velmarin\\" + StoreBaseName;
  registry.PutDouble(RegistryRoot::kCurrentUser, key, "LastTX", 42);
  registry.PutDouble(RegistryRoot::kCurrentUser, key, "LastRX", 2);
  registry.PutDouble(RegistryRoot::kCurrentUser, key, "LastMER", 38.5);
  registry.PutDouble(RegistryRoot::kCurrentUser, key, "LastReport", clock.now - 3.0 / 1440);
  fetcher.pages[kUpstreamUrl] = kUpstreamPage;

  RunRecord record = ReadModem(context);
  EXPECT_EQ(record.rx.source, ReadingSource::kStored);
  // The stored downstream readings take the bridge's time: 180 s.
  EXPECT_NEAR(ReadingAge(record.rx, record.downstream).value_or(-1), 180, 0.01);

  clock.now += 5.0 / 1440;
  record = ReadModem(context);
  // Five minutes on, the upstream page read in the first run has not renewed that time, so the age
  // is 180 + 300 = 480 s.
  EXPECT_NEAR(ReadingAge(record.rx, record.downstream).value_or(-1), 480, 0.01);
}

// A table row as the pages write it: the header cell, then a cell a channel.
std::string Row(const std::string& header, const std::vector<std::string>& cells) {
  // Every row starts with <tr> and ends with </tr>, each cell on its own CR LF line.
  std::string row = "<tr>\r\n<td>" + header + "</td>\r\n";
  for (const std::string& cell : cells) row += "<td>" + cell + "</td>\r\n";
  return row + "</tr>\r\n";
}

template <typename Number>
std::vector<std::string> Cells(const std::vector<Number>& numbers) {
  std::vector<std::string> cells;
  // std::to_string gives plain decimal digits for these integer counters and frequencies.
  for (Number number : numbers) cells.push_back(std::to_string(number));
  return cells;
}

std::vector<std::string> Same(std::size_t count, const std::string& cell) {
  return std::vector<std::string>(count, cell);
}

std::vector<std::uint64_t> Ids(std::size_t count) {
  std::vector<std::uint64_t> ids;
  // Channel ids start at 1, matching the channel numbers the check names.
  for (std::size_t i = 1; i <= count; ++i) ids.push_back(i);
  return ids;
}

// Upstream channels 1, 2, ... with healthy levels, no T3 and these T4 counts.
std::string UpstreamChannelPage(const std::vector<std::uint64_t>& t4) {
  std::vector<std::uint64_t> frequencies;
  // Channel 1 sits at 36.4 MHz and each next one 6.4 MHz higher, so no two channels share a
  // frequency.
  for (std::uint64_t id : Ids(t4.size())) frequencies.push_back(30000000 + 6400000 * id);
  return "<table>\r\n" + Row("Channel ID", Cells(Ids(t4.size()))) +
         Row("Frequency (Hz)", Cells(frequencies)) +
         Row("Power Level (dBmV)", Same(t4.size(), "44.0")) +
         Row("T3 Timeouts", Same(t4.size(), "0")) + Row("T4 Timeouts", Cells(t4)) + "</table>\r\n";
}

// Locked downstream channels 1, 2, ... with healthy levels and these counts.
std::string DownstreamChannelPage(const std::vector<std::uint64_t>& pre_rs,
                                  const std::vector<std::uint64_t>& post_rs) {
  // The channel count comes from post_rs; pre_rs is expected to be as long.
  const std::size_t count = post_rs.size();
  std::vector<std::uint64_t> frequencies;
  // Channel 1 at 599 MHz, then 8 MHz apart.
  for (std::uint64_t id : Ids(count)) frequencies.push_back(591000000 + 8000000 * id);
  return "<table>\r\n" + Row("Channel ID", Cells(Ids(count))) +
         Row("Frequency (Hz)", Cells(frequencies)) + Row("Lock Status", Same(count, "Locked")) +
         Row("Power Level (dBmV)", Same(count, "2.0")) + Row("RxMER (dB)", Same(count, "38.0")) +
         Row("Pre RS Errors", Cells(pre_rs)) + Row("Post RS Errors", Cells(post_rs)) +
         "</table>\r\n";
}

// One run of a sequence on one store: what the pages show, the mode, and
// for a check what it must say.
struct SequenceRun {
  double minutes;  // since the run before
  const char* mode;
  std::vector<std::uint64_t> t4;       // upstream channels 1, 2, ...
  std::vector<std::uint64_t> pre_rs;   // downstream channels 1, 2, ...
  std::vector<std::uint64_t> post_rs;  // downstream channels 1, 2, ...
  int state = kCheckOk;                // the check's
  // With kCheckOk and an empty |says|, any status line passes, since every string contains the
  // empty one.
  const char* says = "";               // a part of the check's status line
  const char* host = kHost;
};

// Line health as the checks of a sequence of runs judge it, whatever other
// runs come between them and whichever modem they read.
TEST_F(RunTest, GrowthOverASequenceOfRuns) {
  const std::vector<std::uint64_t> quiet = {0, 0, 0};
  const std::vector<std::uint64_t> no_t4 = {0, 0, 0, 0};
  const std::vector<std::uint64_t> one_t4 = {0, 0, 1, 0};
  // 2^32 - 10 is ten short of wrapping at 32 bits, so 3 on the next run is 13 more if the counter
  // wrapped.
  const std::uint64_t near_wrap = (std::uint64_t{1} << 32) - 10;
  // Runs are the given minutes apart: in the T4 case checks fall at 0, 1, 2, 15 and 16.5 minutes,
  // so the +1 seen at minute 1 still counts at 15 but not at 16.5 in a 15-minute window. In the
  // outage case 5000 codewords over 120 minutes do not warn, but 30 more in the next minute do;
  // alternating hosts with very different counters raise nothing.
  const struct {
    const char* name;
    std::vector<SequenceRun> runs;
    bool store_unwritable = false;
  } cases[] = {
      {"runs of other modes between two checks change nothing",
       {{0, "-CHECK", no_t4, quiet, quiet},
        {4, "-PROMETHEUS", one_t4, quiet, quiet},
        {0.5, "-JSON", one_t4, quiet, {0, 1, 0}},
        {0.45, "-SNR", one_t4, quiet, {0, 1, 0}},
        {0.05,
         "-CHECK",
         one_t4,
         quiet,
         {0, 1, 0},
         kCheckCritical,
         "T4 timeouts +1 on upstream channel 3 in the last 15 min (critical: above 0)"}}},
      {"a T4 timeout stays through a retry and clears after the window",
       {{0, "-CHECK", no_t4, quiet, quiet},
        {1, "-CHECK", one_t4, quiet, quiet, kCheckCritical,
         "T4 timeouts +1 on upstream channel 3 in the last 15 min"},
        {1, "-CHECK", one_t4, quiet, quiet, kCheckCritical,
         "T4 timeouts +1 on upstream channel 3 in the last 15 min"},
        {13, "-CHECK", one_t4, quiet, quiet, kCheckCritical, "T4 timeouts +1"},
        {1.5, "-CHECK", one_t4, quiet, quiet, kCheckOk}}},
      {"a window of 60 minutes keeps it longer",
       {{0, "-CHECK -WINDOW=60", no_t4, quiet, quiet},
        {1, "-CHECK -WINDOW=60", one_t4, quiet, quiet, kCheckCritical,
         "T4 timeouts +1 on upstream channel 3 in the last 60 min"},
        {50, "-CHECK -WINDOW=60", one_t4, quiet, quiet, kCheckCritical, "in the last 60 min"}}},
      {"a counter wrapping at 32 bits among growing ones hides nothing",
       {{0, "-CHECK", no_t4, {100, near_wrap, 5}, quiet},
        {1,
         "-CHECK",
         no_t4,
         {101, 3, 6},
         {0, 20, 0},
         kCheckWarning,
         "uncorrectable codewords 20 a minute on downstream channel 2 in the last 1 min"}}},
      {"one re-acquired channel hides nothing",
       {{0, "-CHECK", no_t4, {100, 900, 5}, {5, 900, 0}},
        {1,
         "-CHECK",
         no_t4,
         {101, 0, 6},
         {25, 0, 0},
         kCheckWarning,
         "uncorrectable codewords 20 a minute on downstream channel 1 in the last 1 min"}}},
      {"the modem restarting is said, alarms nothing, and the rest is judged",
       {{0, "-CHECK", no_t4, {100, 900, 5}, {5, 900, 3}},
        {1,
         "-CHECK",
         {0, 0, 0, 0},
         {0, 1, 0},
         {0, 0, 0},
         kCheckOk,
         "the modem restarted in the last 15 min"},
        {1,
         "-CHECK",
         {0, 0, 0, 1},
         {0, 1, 0},
         {0, 0, 0},
         kCheckCritical,
         "T4 timeouts +1 on upstream channel 4 in the last 15 min"}}},
      {"a restart the downstream counters show holds for the upstream's start-up timeouts",
       {{0, "-CHECK", no_t4, {100, 900, 5}, {5, 900, 3}},
        {1,
         "-CHECK",
         {0, 1, 0, 0},
         {0, 1, 0},
         {0, 0, 0},
         kCheckOk,
         "the modem restarted in the last 15 min"}}},
      {"two modems alternated under one store",
       {{0, "-CHECK", no_t4, quiet, quiet},
        {1, "-CHECK", no_t4, quiet, {9000000, 9000000, 9000000}, kCheckOk, "", "127.0.0.2:8080"},
        {1, "-CHECK", no_t4, quiet, quiet},
        {1, "-CHECK", no_t4, quiet, {9000000, 9000000, 9000000}, kCheckOk, "", "127.0.0.2:8080"}}},
      {"after a long outage the rate claims only the span it covers",
       {{0, "-CHECK", no_t4, quiet, quiet},
        {1, "-CHECK", no_t4, quiet, quiet},
        {120, "-CHECK", no_t4, quiet, {5000, 0, 0}, kCheckOk},
        {1,
         "-CHECK",
         no_t4,
         quiet,
         {5030, 0, 0},
         kCheckWarning,
         "uncorrectable codewords 30 a minute on downstream channel 1 in the last 1 min"}}},
      {"a store that cannot be written is said, with growth or without",
       {{0, "-CHECK", no_t4, quiet, quiet, kCheckWarning,
         "the store cannot be written: no bridge, no growth judged"},
        {1, "-CHECK", one_t4, quiet, quiet, kCheckWarning,
         "the store cannot be written: no bridge, no growth judged"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registry = FakeRegistry();
    // fail_set makes every registry write fail, as an unwritable store.
    registry.fail_set = c.store_unwritable;
    clock.now = 46000.5;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      const SequenceRun& run = c.runs[i];
      SCOPED_TRACE("run " + std::to_string(i + 1) + " " + run.mode);
      fetcher.pages.clear();
      fetcher.pages[PageUrl(run.host, kUpstreamPath)] = UpstreamChannelPage(run.t4);
      fetcher.pages[PageUrl(run.host, kDownstreamPath)] =
          DownstreamChannelPage(run.pre_rs, run.post_rs);
      clock.now += run.minutes / 1440;
      Parameters parameters;
      // Split the mode string into words, as a command line would be.
      std::istringstream words(run.mode);
      for (std::string word; words >> word;) parameters.push_back(word);
      CheckThresholds thresholds;
      std::string error;
      // Thresholds, -WINDOW included, are parsed as the program would, and the window is handed to
      // ReadModem so history and check span the same minutes.
      ASSERT_TRUE(ParseCheckThresholds(parameters, thresholds, error)) << error;
      RunContext run_context{fetcher, registry, clock, run.host, '.'};
      run_context.window_minutes = thresholds.window_minutes;
      const RunRecord record = ReadModem(run_context);
      const Report report = RenderReport(ChooseReportMode(parameters), thresholds, record);
      // Runs of other modes still read the modem and update the store; only checks are judged.
      if (ChooseReportMode(parameters) != ReportMode::kCheck) continue;
      ASSERT_FALSE(report.lines.empty());
      EXPECT_EQ(report.exit_code, run.state) << report.lines[0];
      EXPECT_NE(report.lines[0].find(run.says), std::string::npos) << report.lines[0];
    }
  }
}

TEST_F(RunTest, ChannelPagesSaveOneHistoryEachAndNothingMore) {
  // Two-channel pages with zero counters on a new store, hence ModemAddress first.
  fetcher.pages[kUpstreamUrl] = UpstreamChannelPage({0, 0});
  fetcher.pages[kDownstreamUrl] = DownstreamChannelPage({0, 0}, {0, 0});
  Run({"-PROMETHEUS"});
  EXPECT_EQ(Saves(),
            (std::vector<std::string>{"ModemAddress", "LastTX", "LastReport", "LastUpstreamPage",
                                      "LastRX", "LastMER", "LastReport", "LastDownstreamPage",
                                      "UpstreamHistory", "DownstreamHistory"}));
}

TEST_F(RunTest, VerboseLinesTellTheHistoryOrWhyItWasNotSaved) {
  fetcher.pages[kUpstreamUrl] = UpstreamChannelPage({0, 1});
  fetcher.pages[kDownstreamUrl] = DownstreamChannelPage({0}, {4});
  // First run: T4 0 and 1; the second, two minutes later, shows 0 and 2, so channel 2 grew by one
  // while downstream stays still.
  ReadModem(context);
  fetcher.pages[kUpstreamUrl] = UpstreamChannelPage({0, 2});
  clock.now += 2.0 / 1440;
  // Keeps only the lines about the store and histories, in order.
  const auto history_lines = [](const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
      if (line.find("history") != std::string::npos || line.find("stored") != std::string::npos ||
          line.find("saving") != std::string::npos) {
        found.push_back(line);
      }
    }
    return found;
  };
  EXPECT_EQ(history_lines(VerboseLines(ReadModem(context))),
            (std::vector<std::string>{
                "modemprobe: upstream: read; its readings are stored",
                "modemprobe: upstream: counter history UpstreamHistory: 2 samples over 120 s; in "
                "the last 15 min 1 step over 120 s: T4 +1 on channel 2",
                "modemprobe: downstream: read; its readings are stored",
                "modemprobe: downstream: counter history DownstreamHistory: 2 samples over 120 s; "
                "in the last 15 min 1 step over 120 s: no growth"}));

  // With every write failing, each page's line names all the values it tried to save.
  registry.fail_set = true;
  clock.now += 1.0 / 1440;
  EXPECT_EQ(
      history_lines(VerboseLines(ReadModem(context))),
      (std::vector<std::string>{
          "modemprobe: upstream: read; saving LastTX, LastReport, UpstreamHistory failed: the "
          "store cannot be written",
          "modemprobe: downstream: read; saving LastRX, LastMER, LastReport, DownstreamHistory "
          "failed: the store cannot be written"}));
}

// A body cut anywhere may end inside a counter cell: its channels are not
// taken, its averages are, as they always were.
TEST_F(RunTest, ChannelsComeOnlyFromAWholeBody) {
  // The body stops inside channel 2's Post RS cell, at "123".
  const std::string page =
      "<tr>\r\n<td>Channel ID</td>\r\n<td>1</td>\r\n<td>2</td>\r\n"
      "<tr>\r\n<td>Power Level (dBmV)</td>\r\n<td>1.5</td>\r\n<td>2.5</td>\r\n"
      "<tr>\r\n<td>RxMER (dB)</td>\r\n<td>38.5</td>\r\n<td>38.7</td>\r\n"
      "<tr>\r\n<td>Pre RS Errors</td>\r\n<td>5</td>\r\n<td>6</td>\r\n"
      "<tr>\r\n<td>Post RS Errors</td>\r\n<td>123456</td>\r\n<td>123";
  fetcher.pages[kUpstreamUrl] = kUpstreamPage;
  fetcher.pages[kDownstreamUrl] = page;
  // Marked cut, the page still reports HTTP 200 with all these bytes, but not whole.
  fetcher.cut.insert(kDownstreamUrl);
  RunRecord record = ReadModem(context);
  EXPECT_TRUE(record.downstream.read);
  EXPECT_EQ(record.rx.source, ReadingSource::kPage);
  EXPECT_EQ(record.rx.value, 2);
  EXPECT_EQ(record.mer.cells, 2);
  EXPECT_TRUE(record.downstream_channels.channels.empty());
  EXPECT_EQ(record.upstream_channels.channels.size(), 2u) << "the whole upstream body counts";

  // Served whole, the same body yields both channels.
  fetcher.cut.clear();
  record = ReadModem(context);
  EXPECT_EQ(record.downstream_channels.channels.size(), 2u);
}

TEST_F(RunTest, VerboseEscapesPageTextAndTellsDroppedChannels) {
  fetcher.pages[kUpstreamUrl] = kUpstreamPage;
  // Page text carrying an escape, a BEL and a DEL, and channel ids 1, 1 and 0, the second 1
  // repeating the first's id and missing frequency.
  fetcher.pages[kDownstreamUrl] =
      "<tr>\r\n<td>Channel ID</td>\r\n<td>1</td>\r\n<td>1</td>\r\n<td>0</td>\r\n"
      "<tr>\r\n<td>Modulation</td>\r\n<td>Q\x1b]0;owned\x07"
      "AM\x7f\t256</td>\r\n"
      "<td>QAM</td>\r\n<td>QAM</td>\r\n"
      "<tr>\r\n<td>Power Level (dBmV)</td>\r\n<td>1.5</td>\r\n<td>2.5</td>\r\n";
  const std::vector<std::string> lines = VerboseLines(ReadModem(context));
  // Control bytes come out as \x escapes while the tab stays; the repeated channel 1 is dropped
  // and counted.
  const std::vector<std::string> expected = {
      "modemprobe: downstream: channel 1: Q\\x1b]0;owned\\x07AM\\x7f\t256, RX 1.5 dBmV, MER none "
      "dB, Pre RS none, Post RS none",
      "modemprobe: downstream: 1 channel dropped: its id and frequency repeat an earlier "
      "channel's",
  };
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), expected);
}

}  // namespace
