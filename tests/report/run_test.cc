/*
 * Drives whole runs end to end: ReadModem fetches the upstream page, then the downstream page,
 * through a fake fetcher and saves readings in a fake registry; RenderReport formats the record
 * for the mode chosen from the switches; WriteReport sends it to a fake sink. The cases cover the
 * switches, the fetch order, saving with no output, falling back to stored readings when pages
 * fail soon after a good run, and an output failure that comes after the saves.
 */
#include "report/run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report/report.h"
#include "tests/store/fake_store.h"

namespace {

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
  // Every URL is recorded, even a failed one; a known URL's body is appended to the buffer with
  // status 200, an unknown one gets only an error and responded stays false.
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
    result.http_status = 200;
    result.bytes = it->second.size();
    return result;
  }
  std::map<std::string, std::string> pages;
  std::vector<std::string> requested;
};

class FakeSink : public OutputSink {
 public:
  bool IsConsole() const override { return false; }
  bool Write(const char* data, std::size_t size) override {
    // With fail set, nothing is kept and false is returned, which WriteReport has to pass on, as
    // the last test checks.
    if (fail) return false;
    written.append(data, size);
    return true;
  }
  std::string LastError() const override { return "broken"; }
  std::string written;
  bool fail = false;
};

class RunTest : public ::testing::Test {
 protected:
  void ServeBothPages() {
    fetcher.pages[kUpstreamUrl] = kUpstreamPage;
    fetcher.pages[kDownstreamUrl] = kDownstreamPage;
  }

  // One run with |parameters|; returns what reached standard output.
  std::string Run(const Parameters& parameters) {
    FakeSink sink;
    EXPECT_TRUE(WriteReport(
        RenderReport(ChooseReportMode(parameters), DefaultCheckThresholds(), ReadModem(context)),
        &sink));
    return sink.written;
  }

  // Names of the values saved, in order.
  std::vector<std::string> Saves() const {
    std::vector<std::string> names;
    // Registry calls are strings such as SetBinary followed by the name and a space; the
    // 10-character prefix is stripped and the name runs to the next space.
    for (const std::string& call : registry.calls) {
      if (call.rfind("SetBinary ", 0) == 0)
        names.push_back(call.substr(10, call.find(' ', 10) - 10));
    }
    return names;
  }

  FakeFetcher fetcher;
  FakeRegistry registry;
  // Time is in days, so adding 5.0 / 1440 moves the clock five minutes.
  FakeClock clock{46000.5};
  RunContext context{fetcher, registry, clock, kHost, '.'};
};

TEST_F(RunTest, ReportsBothModesFromGoodPages) {
  ServeBothPages();
  // Readings are written in thousandths, one per CRLF line, four lines each: TX 42 as 42000, MER
  // 38.6 as 38600.
  EXPECT_EQ(Run({"-LEVELS"}), "22000\r\n42000\r\n0\r\n0\r\n");
  EXPECT_EQ(Run({"/snr"}), "38600\r\n0\r\n0\r\n0\r\n");
  // Switches match in any case with either a dash or a slash, and with both given the SNR form is
  // written.
  EXPECT_EQ(Run({"-levels", "-SNR"}), "38600\r\n0\r\n0\r\n0\r\n");
}

TEST_F(RunTest, FetchesUpstreamThenDownstreamEachOnce) {
  ServeBothPages();
  Run({"-LEVELS"});
  EXPECT_EQ(fetcher.requested, (std::vector<std::string>{kUpstreamUrl, kDownstreamUrl}));
}

TEST_F(RunTest, WithoutSwitchWritesNothingButStillStores) {
  ServeBothPages();
  EXPECT_EQ(Run({}), "");
  // Each page saves its readings and then LastReport, so five saves happen in fetch order even
  // with no output.
  EXPECT_EQ(Saves(),
            (std::vector<std::string>{"LastTX", "LastReport", "LastRX", "LastMER", "LastReport"}));
}

TEST_F(RunTest, UnreachableModemWithEmptyStoreReportsZeros) {
  EXPECT_EQ(Run({"-LEVELS"}), "0\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(Run({"-SNR"}), "0\r\n0\r\n0\r\n0\r\n");
  // With no page fetched, nothing is saved.
  EXPECT_TRUE(Saves().empty());
}

TEST_F(RunTest, FailedPagesShortlyAfterGoodRunReportStoredReadings) {
  ServeBothPages();
  const std::string good = Run({"-LEVELS"});
  fetcher.pages.clear();

  clock.now += 5.0 / 1440;
  EXPECT_EQ(Run({"-LEVELS"}), good) << "5 minutes later";
  clock.now += 7.0 / 1440;
  // Readings saved 5 minutes before are still reported, while at 12 minutes the output falls back
  // to zeros.
  EXPECT_EQ(Run({"-LEVELS"}), "0\r\n0\r\n0\r\n0\r\n") << "12 minutes later";
}

TEST_F(RunTest, PageWithoutReadingsIsBridgedLikeAFailedFetch) {
  ServeBothPages();
  Run({"-SNR"});
  fetcher.pages[kDownstreamUrl] = "<html>404 Not Found</html>";
  clock.now += 1.0 / 1440;
  // A page that arrives but holds no readings is bridged from the store just like a fetch that
  // failed.
  EXPECT_EQ(Run({"-SNR"}), "38600\r\n0\r\n0\r\n0\r\n");
}

TEST_F(RunTest, OutputFailureComesAfterTheStoreIsUpdated) {
  ServeBothPages();
  FakeSink sink;
  sink.fail = true;
  const RunRecord record = ReadModem(context);
  EXPECT_FALSE(
      WriteReport(RenderReport(ReportMode::kLevels, DefaultCheckThresholds(), record), &sink));
  // All five saves happened even though writing the report failed.
  EXPECT_EQ(Saves().size(), 5u);
}

}  // namespace
