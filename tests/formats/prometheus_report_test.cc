/*
 * Checks the text exposition PrometheusReport writes: a fixed sequence of metric families, each a
 * HELP and a TYPE line followed by its samples, then the per-channel families. Exposition rebuilds
 * that sequence from the constant HELP and TYPE lines below, so each case lists only its sample
 * lines. In every case shown, a family is written even when it has no samples, and a missing
 * reading leaves out its sample instead of writing a placeholder.
 */
#include "formats/prometheus_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/run/run_record_cases.h"

namespace {

using Lines = std::vector<std::string>;

// These lines must match the report byte for byte, since the cases compare whole vectors.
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
// The info family gets a sample only when the record names a family, as in the last test.
const Lines kInfoFamily = {
    "# HELP modem_info 1, labelled with the family of status pages the modem was read through.",
    "# TYPE modem_info gauge"};
const Lines kPageReadFamily = {
    "# HELP modem_page_read 1 when the status page was read this run, else 0.",
    "# TYPE modem_page_read gauge"};
const Lines kAgeFamily = {
    "# HELP modem_reading_age_seconds Age of the page's readings: 0 when read this run, the "
    "stored readings' age when they stand in for a failed read.",
    "# TYPE modem_reading_age_seconds gauge"};

// The per-channel families, which come last, as a run without channels
// writes them.
const Lines kChannelFamilies = {
    "# HELP modem_downstream_channel_rx_dbmv Downstream receive level (RX) of each channel in "
    "dBmV.",
    "# TYPE modem_downstream_channel_rx_dbmv gauge",
    "# HELP modem_downstream_channel_mer_db Downstream modulation error ratio (MER) of each "
    "channel in dB.",
    "# TYPE modem_downstream_channel_mer_db gauge",
    "# HELP modem_downstream_channel_locked 1 when the downstream channel is locked, else 0.",
    "# TYPE modem_downstream_channel_locked gauge",
    "# HELP modem_downstream_channel_pre_rs_errors_total Codewords of the downstream channel "
    "corrected by Reed-Solomon since the modem started.",
    "# TYPE modem_downstream_channel_pre_rs_errors_total counter",
    "# HELP modem_downstream_channel_post_rs_errors_total Codewords of the downstream channel "
    "Reed-Solomon could not correct since the modem started.",
    "# TYPE modem_downstream_channel_post_rs_errors_total counter",
    "# HELP modem_upstream_channel_tx_dbmv Upstream transmit level (TX) of each channel in dBmV.",
    "# TYPE modem_upstream_channel_tx_dbmv gauge",
    "# HELP modem_upstream_channel_timeouts_total DOCSIS timeouts (T1 to T4) of the upstream "
    "channel since the modem started.",
    "# TYPE modem_upstream_channel_timeouts_total counter"};

// The families in their fixed order, each followed by its samples.
Lines Exposition(const Lines& tx, const Lines& rx, const Lines& mer, const Lines& page_read,
                 const Lines& age) {
  // The order is tx, rx, mer, info, page_read and age, then the channel families. Info gets no
  // samples here, as the stock records hold no family name.
  Lines lines;
  for (const auto& [family, samples] :
       {std::pair{kTxFamily, tx}, std::pair{kRxFamily, rx}, std::pair{kMerFamily, mer},
        std::pair{kInfoFamily, Lines{}}, std::pair{kPageReadFamily, page_read},
        std::pair{kAgeFamily, age}}) {
    lines.insert(lines.end(), family.begin(), family.end());
    lines.insert(lines.end(), samples.begin(), samples.end());
  }
  // The channel families come last with no samples, as a record without channels writes them.
  lines.insert(lines.end(), kChannelFamilies.begin(), kChannelFamilies.end());
  return lines;
}

struct ExpositionCase {
  const char* name;
  RunRecord record;
  Lines expected;
};

TEST(PrometheusReportTest, RendersEachKindOfRun) {
  // A failed page loses its level and age samples while page_read still reports 0. The bridged
  // downstream keeps its stored levels with the stored age 184.25. The cut downstream keeps RX but
  // not MER, and its age is 0 because the partial page was read this run, though page_read is 0.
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

TEST(PrometheusReportTest, ChannelSeriesNamedByIdAndFrequency) {
  const Lines lines = PrometheusReport(record_cases::WithChannels());
  // The 14 channel HELP and TYPE lines plus the 10 channel samples are taken from the end, so the
  // count must change whenever WithChannels' channels do.
  const Lines samples(lines.end() - static_cast<long>(kChannelFamilies.size()) - 10, lines.end());
  // Channel 2 holds only an id and an unlocked state, so it gets just a locked sample, with no
  // frequency label; the upstream T2 timeout, null in the record, is left out rather than written.
  const Lines expected = {
      kChannelFamilies[0],
      kChannelFamilies[1],
      "modem_downstream_channel_rx_dbmv{channel_id=\"1\",frequency_hz=\"591000000\"} -2.3",
      kChannelFamilies[2],
      kChannelFamilies[3],
      "modem_downstream_channel_mer_db{channel_id=\"1\",frequency_hz=\"591000000\"} 38.6",
      kChannelFamilies[4],
      kChannelFamilies[5],
      "modem_downstream_channel_locked{channel_id=\"1\",frequency_hz=\"591000000\"} 1",
      "modem_downstream_channel_locked{channel_id=\"2\"} 0",
      kChannelFamilies[6],
      kChannelFamilies[7],
      "modem_downstream_channel_pre_rs_errors_total{channel_id=\"1\",frequency_hz=\"591000000\"} "
      "4294967297",
      kChannelFamilies[8],
      kChannelFamilies[9],
      "modem_downstream_channel_post_rs_errors_total{channel_id=\"1\",frequency_hz=\"591000000\"} "
      "12",
      kChannelFamilies[10],
      kChannelFamilies[11],
      "modem_upstream_channel_tx_dbmv{channel_id=\"3\",frequency_hz=\"25800000\"} 44.7",
      kChannelFamilies[12],
      kChannelFamilies[13],
      "modem_upstream_channel_timeouts_total{channel_id=\"3\",frequency_hz=\"25800000\","
      "timeout=\"t1\"} 0",
      "modem_upstream_channel_timeouts_total{channel_id=\"3\",frequency_hz=\"25800000\","
      "timeout=\"t3\"} 2",
      "modem_upstream_channel_timeouts_total{channel_id=\"3\",frequency_hz=\"25800000\","
      "timeout=\"t4\"} 18446744073709551615",
  };
  EXPECT_EQ(samples, expected);
}

// Stored readings the run does not hold current keep only their page's age,
// though the bridge lets them stand in for MRTG: a day-long downstream
// outage with a good upstream page, and a stored time ahead of the clock
// (no age can be told).
TEST(PrometheusReportTest, StoredReadingsNotCurrentKeepOnlyTheirAge) {
  const struct {
    const char* name;
    StoredAge age;
    Lines age_samples;
  } cases[] = {
      {"a day old",
       {StoredAge::State::kKnown, 86400},
       {"modem_reading_age_seconds{page=\"upstream\"} 0",
        "modem_reading_age_seconds{page=\"downstream\"} 86400"}},
      {"the clock behind",
       {StoredAge::State::kClockBehind, 0},
       {"modem_reading_age_seconds{page=\"upstream\"} 0"}},
  };
  for (const auto& c : cases) {
    RunRecord record = record_cases::Stored();
    record.downstream.stored_age = c.age;
    // Marking RX and MER not current drops their samples, while TX from the upstream page read
    // this run stays.
    record.rx.current = record.mer.current = false;
    EXPECT_EQ(PrometheusReport(record), Exposition({"modem_upstream_tx_dbmv 44.7"}, {}, {},
                                                   {"modem_page_read{page=\"upstream\"} 1",
                                                    "modem_page_read{page=\"downstream\"} 0"},
                                                   c.age_samples))
        << c.name;
  }
}

TEST(PrometheusReportTest, TheFamilyAndOneSeriesPerLabelSet) {
  RunRecord record = record_cases::Fresh();
  // A named family gives one modem_info sample carrying the name as its label.
  record.family.name = "c3700";
  // An SC-QAM and an OFDM channel that share an id and a frequency.
  DownstreamChannel sc_qam;
  sc_qam.channel_id = 33;
  sc_qam.frequency_hz = 762000000;
  sc_qam.rx_dbmv = 1.5f;
  DownstreamChannel ofdm = sc_qam;
  // The OFDM copy shares the id and frequency, and kind is not a label, so both would give the
  // same label set; the test expects one rx series holding the SC-QAM value 1.5, not 11.25.
  ofdm.kind = ChannelKind::kOfdm;
  ofdm.rx_dbmv = 11.25f;
  record.downstream_channels.channels = {sc_qam, ofdm};
  const Lines lines = PrometheusReport(record);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "modem_info{family=\"c3700\"} 1"), lines.end());
  const std::string series =
      "modem_downstream_channel_rx_dbmv{channel_id=\"33\",frequency_hz=\"762000000\"}";
  // rfind at position 0 tests for a prefix, so every sample of that series is counted whatever its
  // value.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.rfind(series, 0) == 0; }),
            1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), series + " 1.5"), lines.end());
}

}  // namespace
