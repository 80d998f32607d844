/*
 * Builds the exposition in a fixed order: the three averaged readings, modem_info, the per-page
 * read and age gauges, then the per-channel families from AddChannels. AddFamily writes each
 * family's HELP and TYPE lines whether or not any sample follows. Readings are written through
 * ReadingText, page ages through SecondsText and channel values through OptionalText. A value that
 * is missing or not finite therefore produces no sample line at all.
 */
#include "formats/prometheus_report.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/number_text.h"
#include "formats/page_summary.h"
#include "formats/reading_text.h"

namespace {

// One averaged reading's family; the reference is bound to a member of the RunRecord passed in, so
// it lives only as long as that record.
struct ReadingGauge {
  const char* name;
  const char* help;
  const ReadingRecord& reading;
};

// A page with its label and its summary, computed once when the pages array is built and read by
// both the read and the age families.
struct PageGauges {
  const char* label;
  const PageRecord& page;
  PageSummary summary;
};

// Type defaults to gauge; the counter families pass "counter" explicitly.
void AddFamily(const char* name, const char* help, std::vector<std::string>& lines,
               const char* type = "gauge") {
  lines.push_back(std::string("# HELP ") + name + " " + help);
  lines.push_back(std::string("# TYPE ") + name + " " + type);
}

// The labels that name a channel's series: its id and its frequency, which
// do not change while the modem runs. Values that do (lock, modulation) are
// samples of their own, not labels.
template <typename Channel>
std::string ChannelLabels(const Channel& channel) {
  // Dereferences channel_id unchecked: both callers skip channels without an id before calling
  // this.
  std::string labels = "channel_id=\"" + std::to_string(*channel.channel_id) + "\"";
  if (channel.frequency_hz) {
    labels += ",frequency_hz=\"" + std::to_string(*channel.frequency_hz) + "\"";
  }
  return labels;
}

// One family of per-channel samples; a channel without an id has no series,
// and a value the page does not hold has no sample.
template <typename Channel, typename Value>
void AddChannelFamily(const char* name, const char* type, const char* help,
                      const std::vector<Channel>& channels, Value value,
                      std::vector<std::string>& lines) {
  AddFamily(name, help, lines, type);
  // Two channels a page tells apart by their kind alone (an SC-QAM and an
  // OFDM channel of one id and frequency) would make one series twice: the
  // first keeps it.
  std::vector<std::string> seen;
  // Channels are walked in page order, so for a repeated id and frequency the earlier channel's
  // value is the one written.
  for (const Channel& channel : channels) {
    if (!channel.channel_id) continue;
    const std::string labels = ChannelLabels(channel);
    if (std::find(seen.begin(), seen.end(), labels) != seen.end()) continue;
    seen.push_back(labels);
    // The labels stay in seen even when the value is missing, so a later duplicate is still
    // dropped rather than filling the gap.
    const std::optional<std::string> text = value(channel);
    if (text) lines.push_back(std::string(name) + "{" + labels + "} " + *text);
  }
}

void AddChannels(const RunRecord& record, std::vector<std::string>& lines) {
  const std::vector<DownstreamChannel>& down = record.downstream_channels.channels;
  AddChannelFamily(
      "modem_downstream_channel_rx_dbmv", "gauge",
      "Downstream receive level (RX) of each channel in dBmV.", down,
      [](const DownstreamChannel& channel) { return OptionalText(channel.rx_dbmv); }, lines);
  AddChannelFamily(
      "modem_downstream_channel_mer_db", "gauge",
      "Downstream modulation error ratio (MER) of each channel in dB.", down,
      [](const DownstreamChannel& channel) { return OptionalText(channel.mer_db); }, lines);
  AddChannelFamily(
      "modem_downstream_channel_locked", "gauge",
      "1 when the downstream channel is locked, else 0.", down,
      [](const DownstreamChannel& channel) -> std::optional<std::string> {
        // An unknown lock state gives no sample, not a 0 that would read as "not locked".
        if (!channel.locked) return std::nullopt;
        return *channel.locked ? "1" : "0";
      },
      lines);
  AddChannelFamily(
      "modem_downstream_channel_pre_rs_errors_total", "counter",
      "Codewords of the downstream channel corrected by Reed-Solomon since the modem started.",
      down, [](const DownstreamChannel& channel) { return OptionalText(channel.pre_rs_errors); },
      lines);
  AddChannelFamily(
      "modem_downstream_channel_post_rs_errors_total", "counter",
      "Codewords of the downstream channel Reed-Solomon could not correct since the modem "
      "started.",
      down, [](const DownstreamChannel& channel) { return OptionalText(channel.post_rs_errors); },
      lines);

  const std::vector<UpstreamChannel>& up = record.upstream_channels.channels;
  AddChannelFamily(
      "modem_upstream_channel_tx_dbmv", "gauge",
      "Upstream transmit level (TX) of each channel in dBmV.", up,
      [](const UpstreamChannel& channel) { return OptionalText(channel.tx_dbmv); }, lines);
  constexpr char kTimeouts[] = "modem_upstream_channel_timeouts_total";
  AddFamily(kTimeouts,
            "DOCSIS timeouts (T1 to T4) of the upstream channel since the modem started.", lines,
            "counter");
  // Timeout slot i gets the label timeout="t(i+1)": slot 0 is t1, slot 3 is t4; an empty slot has
  // no sample.
  for (const UpstreamChannel& channel : up) {
    if (!channel.channel_id) continue;
    for (std::size_t i = 0; i < channel.timeouts.size(); ++i) {
      if (!channel.timeouts[i]) continue;
      lines.push_back(std::string(kTimeouts) + "{" + ChannelLabels(channel) + ",timeout=\"t" +
                      std::to_string(i + 1) + "\"} " + std::to_string(*channel.timeouts[i]));
    }
  }
}

// Samples of the per-page families carry only the label page="upstream" or page="downstream".
std::string PageSample(const char* name, const PageGauges& page, const std::string& value) {
  return std::string(name) + "{page=\"" + page.label + "\"} " + value;
}

}  // namespace

std::vector<std::string> PrometheusReport(const RunRecord& record) {
  std::vector<std::string> lines;
  const ReadingGauge readings[] = {
      {"modem_upstream_tx_dbmv",
       "Upstream transmit level (TX) in dBmV, averaged over the channels.", record.tx},
      {"modem_downstream_rx_dbmv",
       "Downstream receive level (RX) in dBmV, averaged over the channels.", record.rx},
      {"modem_downstream_mer_db",
       "Downstream modulation error ratio (MER) in dB, averaged over the channels.", record.mer},
  };
  for (const ReadingGauge& gauge : readings) {
    AddFamily(gauge.name, gauge.help, lines);
    // A stored reading whose own page is older than the bridge's window is
    // no longer the line's state: only its page's age series stays.
    if (HasReading(gauge.reading) && gauge.reading.current) {
      lines.push_back(std::string(gauge.name) + " " + ReadingText(gauge.reading));
    }
  }

  constexpr char kInfo[] = "modem_info";
  AddFamily(kInfo, "1, labelled with the family of status pages the modem was read through.",
            lines);
  // A run that knows no family writes the HELP and TYPE lines but no sample, rather than one with
  // an empty label.
  if (!record.family.name.empty()) {
    lines.push_back(std::string(kInfo) + "{family=\"" + record.family.name + "\"} 1");
  }

  // Summaries are computed here once, before either per-page family is written.
  const PageGauges pages[] = {
      {"upstream", record.upstream, SummarizeUpstream(record)},
      {"downstream", record.downstream, SummarizeDownstream(record)},
  };
  constexpr char kPageRead[] = "modem_page_read";
  AddFamily(kPageRead, "1 when the status page was read this run, else 0.", lines);
  for (const PageGauges& page : pages) {
    lines.push_back(PageSample(kPageRead, page, page.page.read ? "1" : "0"));
  }
  constexpr char kAge[] = "modem_reading_age_seconds";
  AddFamily(kAge,
            "Age of the page's readings: 0 when read this run, the stored readings' age when "
            "they stand in for a failed read.",
            lines);
  for (const PageGauges& page : pages) {
    // No age sample when the summary has none, i.e. the page had no readings or a reading's age
    // could not be told.
    if (!page.summary.age_seconds) continue;
    lines.push_back(PageSample(kAge, page, SecondsText(*page.summary.age_seconds)));
  }
  // The channel families come after every run-level and page-level family.
  AddChannels(record, lines);
  return lines;
}
