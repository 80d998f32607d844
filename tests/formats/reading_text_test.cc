/*
 * Checks which figure a reading shows. A page reading that has a mean prints and yields that
 * double mean; any other reading prints its 32-bit value, with no exponent and no negative zero.
 * Reading32 builds single readings, MeanUnlikeAverage builds a run record whose floats and means
 * differ, and FamilyReading copies a ChannelAverage into a record. The record tests then require
 * several things: the check, JSON, Prometheus and verbose outputs carry the same text, the check
 * judges the value it prints, and the MRTG lines keep the 32-bit values.
 */
#include "formats/reading_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "formats/check_report.h"
#include "formats/json_report.h"
#include "formats/mrtg_report.h"
#include "formats/prometheus_report.h"
#include "formats/verbose_report.h"
#include "modem/families/channel_averages.h"
#include "tests/run/run_record_cases.h"

namespace {

// Builds a current reading of the given source. A page reading claims eight cells, the count the
// verbose lines print as "averaged from 8 cells"; any other source claims none.
ReadingRecord Reading32(Reading value, ReadingSource source, std::optional<double> mean) {
  ReadingRecord reading;
  reading.value = value;
  reading.source = source;
  reading.cells = source == ReadingSource::kPage ? 8 : 0;
  reading.current = true;
  reading.mean = mean;
  return reading;
}

// The mean wins only for kPage. A stored reading prints its float even when a mean is present, and
// kNone prints 0 whatever mean it holds. A tiny mean prints in plain fixed notation, and a mean of
// -0.0 prints as "0".
TEST(ReadingTextTest, TheMeanForAPageReadingTheFloatForAStoredOne) {
  const struct {
    const char* name;
    ReadingRecord reading;
    const char* text;
  } cases[] = {
      {"page: eight cells summing to 24", Reading32(2.9999998f, ReadingSource::kPage, 3), "3"},
      {"page: the mean in full", Reading32(38.6f, ReadingSource::kPage, 38.6), "38.6"},
      {"page: a residue without an exponent",
       Reading32(-2.9802323e-09f, ReadingSource::kPage, -0x1.5555555555555p-69),
       "-0.0000000000000000000022587545260114674"},
      {"page: no negative zero", Reading32(-1e-30f, ReadingSource::kPage, -0.0), "0"},
      {"page without a mean: the 32-bit reading", Reading32(38.6f, ReadingSource::kPage, {}),
       "38.6"},
      // The store keeps the 32-bit reading; a mean left in the record by a
      // page the bridge did not take says nothing.
      {"stored", Reading32(2.9999998f, ReadingSource::kStored, {}), "2.9999998"},
      {"stored, with the page's mean", Reading32(2.9999998f, ReadingSource::kStored, 3),
       "2.9999998"},
      {"none", Reading32(0, ReadingSource::kNone, 5), "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadingText(c.reading), c.text);
    // The number must equal the parsed text, so an output that takes the number and one that takes
    // the text cannot disagree; std::stod("0") compares equal to -0.0 as well.
    EXPECT_EQ(ReadingNumber(c.reading), std::stod(c.text));
  }
}

// Both pages read: RX from eight cells summing to 24, and a TX whose 32-bit
// sum rounded a cell away (16777216, 1 and 1).
RunRecord MeanUnlikeAverage() {
  RunRecord record = record_cases::Fresh();
  // The float sum of 16777216, 1 and 1 stays 16777216, since 16777217 is not a float. Divided by 3
  // it rounds to 5592405.5 in a float, while the mean 16777218 / 3 is exactly 5592406.
  record.tx = Reading32(5592405.5f, ReadingSource::kPage, 5592406);
  record.rx = Reading32(2.9999998f, ReadingSource::kPage, 3);
  record.mer = Reading32(38.6f, ReadingSource::kPage, 38.6);
  return record;
}

TEST(ReadingTextTest, TheOutputsPeopleReadPrintTheMean) {
  const RunRecord record = MeanUnlikeAverage();
  CheckThresholds thresholds = DefaultCheckThresholds();
  // Opens the TX thresholds so that a level in the millions does not decide the check; the perf
  // data still prints them as whole numbers.
  thresholds.tx = {{-1e9, 1e9}, {-1e9, 1e9}};
  EXPECT_EQ(CheckReport(record, thresholds).lines,
            std::vector<std::string>{
                "MODEM OK - TX 5592406 dBmV, RX 3 dBmV, MER 38.6 dB | "
                "tx=5592406;-1000000000:1000000000;-1000000000:1000000000 rx=3;-7:7;-15:15 "
                "mer=38.6;33:;30:"});

  const std::string json = JsonReport(record);
  EXPECT_NE(json.find("\"tx_dbmv\":5592406,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"rx_dbmv\":3,\"mer_db\":38.6,"), std::string::npos) << json;

  const std::vector<std::string> metrics = PrometheusReport(record);
  for (const char* sample : {"modem_upstream_tx_dbmv 5592406", "modem_downstream_rx_dbmv 3",
                             "modem_downstream_mer_db 38.6"}) {
    EXPECT_EQ(std::count(metrics.begin(), metrics.end(), sample), 1) << sample;
  }

  const std::vector<std::string> verbose = VerboseLines(record);
  for (const char* line : {"modemprobe: upstream: TX 5592406 dBmV, averaged from 8 cells",
                           "modemprobe: downstream: RX 3 dBmV, averaged from 8 cells"}) {
    EXPECT_EQ(std::count(verbose.begin(), verbose.end(), line), 1) << line;
  }

  // The four-line reports take the 32-bit readings, as they always have.
  EXPECT_EQ(MrtgReport(MrtgMode::kLevels, record.tx.value, record.rx.value, record.mer.value),
            (std::vector<std::string>{"23000", "5592405500", "0", "0"}));
}

TEST(ReadingTextTest, TheCheckJudgesTheMeanItPrints) {
  // 7.0000005 is the float just above 7: outside -7:7, where the mean is not.
  RunRecord record = MeanUnlikeAverage();
  // TX 42 passes the default thresholds here, since the first check below is OK, so only RX can
  // change the exit code.
  record.tx = Reading32(42, ReadingSource::kPage, 42);
  record.rx = Reading32(7.0000005f, ReadingSource::kPage, 7);
  // The mean 7 lies inside -7:7, so the check passes and prints rx=7 although the float is just
  // above 7.
  EXPECT_EQ(CheckReport(record, DefaultCheckThresholds()).exit_code, kCheckOk);
  EXPECT_NE(CheckReport(record, DefaultCheckThresholds()).lines[0].find(" rx=7;"),
            std::string::npos);

  // Stored, the same float is what is printed and judged.
  record.rx.source = ReadingSource::kStored;
  // With the source set to kStored, the bridge flags and a known stored age of 60 complete the
  // downstream record. Now the float 7.0000005 is both printed and judged, and because it lies
  // outside -7:7 the check warns.
  record.downstream.bridge.replaced[0] = record.downstream.bridge.held[0] = true;
  record.downstream.stored_age = {StoredAge::State::kKnown, 60};
  const CheckOutcome stored = CheckReport(record, DefaultCheckThresholds());
  EXPECT_EQ(stored.exit_code, kCheckWarning);
  EXPECT_NE(stored.lines[0].find(" rx=7.0000005;"), std::string::npos) << stored.lines[0];
}

// A family's readings, as the run puts its channels' averages in the record.
ReadingRecord FamilyReading(const ChannelAverage& average) {
  // Aggregate order is value, source, cells, current, mean, so the channel count becomes the cells
  // that the verbose lines print.
  return {average.value, ReadingSource::kPage, average.count, true, average.mean};
}

// Another family's channels print their averages as a person computes them,
// as the built-in pages' do, in every output people read.
TEST(ReadingTextTest, AFamilysAveragesAsAPersonComputesThem) {
  const struct {
    const char* what;
    std::vector<Reading> channels;
    const char* text;  // the 32-bit average printed 44.550003, 3.9000003, ...
  } cases[] = {
      {"MER 44.3, 44.8, 44.5, 44.6", {44.3f, 44.8f, 44.5f, 44.6f}, "44.55"},
      {"RX three times 3.9", {3.9f, 3.9f, 3.9f}, "3.9"},
      {"RX eight times 3.9", {3.9f, 3.9f, 3.9f, 3.9f, 3.9f, 3.9f, 3.9f, 3.9f}, "3.9"},
      {"RX 4.1, 4.2, 4.2", {4.1f, 4.2f, 4.2f}, "4.166666666666667"},
      {"RX 0.1, 0.2, 0.15, 0.2", {0.1f, 0.2f, 0.15f, 0.2f}, "0.1625"},
      {"RX -3.5, -2.25 (negative)", {-3.5f, -2.25f}, "-2.875"},
  };
  // Each value fills one channel's RX, MER and TX alike, so all three averages, and all three
  // printed figures, come out as the same text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChannelTable<DownstreamChannel> downstream;
    ChannelTable<UpstreamChannel> upstream;
    for (const Reading value : c.channels) {
      DownstreamChannel down;
      down.rx_dbmv = value;
      down.mer_db = value;
      downstream.channels.push_back(down);
      UpstreamChannel up;
      up.tx_dbmv = value;
      upstream.channels.push_back(up);
    }
    const ChannelAverages averages = AverageChannels(downstream, upstream);
    RunRecord record = record_cases::Fresh();
    record.tx = FamilyReading(averages.tx);
    record.rx = FamilyReading(averages.rx);
    record.mer = FamilyReading(averages.mer);
    const std::string text = c.text;

    // Every range is widened to plus or minus 1e9, so no value is judged and the check line is
    // read only for its text.
    CheckThresholds open = DefaultCheckThresholds();
    for (ReadingThresholds* thresholds : {&open.tx, &open.rx, &open.mer}) {
      *thresholds = {{-1e9, 1e9}, {-1e9, 1e9}};
    }
    const std::string check = CheckReport(record, open).lines.at(0);
    for (const std::string& part :
         {"TX " + text + " dBmV", "RX " + text + " dBmV", "MER " + text + " dB",
          " tx=" + text + ";", " rx=" + text + ";", " mer=" + text + ";"}) {
      EXPECT_NE(check.find(part), std::string::npos) << part << " in " << check;
    }
    const std::string json = JsonReport(record);
    EXPECT_NE(json.find("\"tx_dbmv\":" + text + ","), std::string::npos) << json;
    EXPECT_NE(json.find("\"rx_dbmv\":" + text + ",\"mer_db\":" + text + ","), std::string::npos)
        << json;
    const std::vector<std::string> metrics = PrometheusReport(record);
    for (const std::string& sample :
         {"modem_upstream_tx_dbmv " + text, "modem_downstream_rx_dbmv " + text,
          "modem_downstream_mer_db " + text}) {
      EXPECT_EQ(std::count(metrics.begin(), metrics.end(), sample), 1) << sample;
    }
    const std::vector<std::string> verbose = VerboseLines(record);
    // The cells count is the number of channels given, e.g. ", averaged from 3 cells" for three
    // values of 3.9.
    const std::string cells = ", averaged from " + std::to_string(c.channels.size()) + " cells";
    for (const std::string& line : {"modemprobe: upstream: TX " + text + " dBmV" + cells,
                                    "modemprobe: downstream: RX " + text + " dBmV" + cells,
                                    "modemprobe: downstream: MER " + text + " dB" + cells}) {
      EXPECT_EQ(std::count(verbose.begin(), verbose.end(), line), 1) << line;
    }
  }
}

}  // namespace
