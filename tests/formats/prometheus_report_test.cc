#include "formats/prometheus_report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/run/run_record_cases.h"

namespace {

using Lines = std::vector<std::string>;

const Lines kTxFamily = {
    "# HELP modem_upstream_tx_dbmv Upstream transmit level (TX) in dBmV, averaged over the "
    "channels.",
    "# TYPE modem_upstream_tx_dbmv gauge"};
const Lines kRxFamily = {
    "# HELP modem_downstream_rx_dbmv Downstream receive level (RX) in dBmV, averaged over the "
    "channels.",
    "# TYPE modem_downstream_rx_dbmv gauge"};
const Lines kMerFamily = {
    "# HELP modem_downstream_mer_db Downstream modulation error ratio (MER) in dB, averaged over "
    "the channels.",
    "# TYPE modem_downstream_mer_db gauge"};
const Lines kPageReadFamily = {
    "# HELP modem_page_read 1 when the status page was read this run, else 0.",
    "# TYPE modem_page_read gauge"};
const Lines kAgeFamily = {
    "# HELP modem_reading_age_seconds Age of the page's readings: 0 when read this run, the "
    "stored readings' age when they stand in for a failed read.",
    "# TYPE modem_reading_age_seconds gauge"};

// The families in their fixed order, each followed by its samples.
Lines Exposition(const Lines& tx, const Lines& rx, const Lines& mer, const Lines& page_read,
                 const Lines& age) {
  Lines lines;
  for (const auto& [family, samples] :
       {std::pair{kTxFamily, tx}, std::pair{kRxFamily, rx}, std::pair{kMerFamily, mer},
        std::pair{kPageReadFamily, page_read}, std::pair{kAgeFamily, age}}) {
    lines.insert(lines.end(), family.begin(), family.end());
    lines.insert(lines.end(), samples.begin(), samples.end());
  }
  return lines;
}

struct ExpositionCase {
  const char* name;
  RunRecord record;
  Lines expected;
};

TEST(PrometheusReportTest, RendersEachKindOfRun) {
  const ExpositionCase cases[] = {
      {"both pages read", record_cases::Fresh(),
       Exposition(
           {"modem_upstream_tx_dbmv 44.7"}, {"modem_downstream_rx_dbmv -2.3"},
           {"modem_downstream_mer_db 38.6"},
           {"modem_page_read{page=\"upstream\"} 1", "modem_page_read{page=\"downstream\"} 1"},
           {"modem_reading_age_seconds{page=\"upstream\"} 0",
            "modem_reading_age_seconds{page=\"downstream\"} 0"})},
      {"downstream bridged from the store", record_cases::Stored(),
       Exposition(
           {"modem_upstream_tx_dbmv 44.7"}, {"modem_downstream_rx_dbmv -2.3"},
           {"modem_downstream_mer_db 38.6"},
           {"modem_page_read{page=\"upstream\"} 1", "modem_page_read{page=\"downstream\"} 0"},
           {"modem_reading_age_seconds{page=\"upstream\"} 0",
            "modem_reading_age_seconds{page=\"downstream\"} 184.25"})},
      {"no connection, stale store", record_cases::FailedConnection(),
       Exposition(
           {}, {}, {},
           {"modem_page_read{page=\"upstream\"} 0", "modem_page_read{page=\"downstream\"} 0"}, {})},
      {"error pages, nothing taken", record_cases::NoReadings(),
       Exposition(
           {}, {}, {},
           {"modem_page_read{page=\"upstream\"} 0", "modem_page_read{page=\"downstream\"} 0"}, {})},
      {"cut downstream: levels without MER", record_cases::CutDownstream(),
       Exposition(
           {"modem_upstream_tx_dbmv 44.7"}, {"modem_downstream_rx_dbmv -2.3"}, {},
           {"modem_page_read{page=\"upstream\"} 1", "modem_page_read{page=\"downstream\"} 0"},
           {"modem_reading_age_seconds{page=\"upstream\"} 0",
            "modem_reading_age_seconds{page=\"downstream\"} 0"})},
  };
  for (const ExpositionCase& c : cases) {
    EXPECT_EQ(PrometheusReport(c.record), c.expected) << c.name;
  }
}

TEST(PrometheusReportTest, StoredTimeAheadOfTheClockGivesNoAge) {
  // A stored time in the future still bridges, but its age cannot be told.
  RunRecord record = record_cases::Stored();
  record.downstream.stored_age = {StoredAge::State::kClockBehind, 0};
  const Lines lines = PrometheusReport(record);
  EXPECT_EQ(lines.back(), "modem_reading_age_seconds{page=\"upstream\"} 0");
  EXPECT_EQ(lines[8], "modem_downstream_mer_db 38.6") << "the reading stays";
}

}  // namespace
