#include "formats/prometheus_report.h"

#include "formats/number_text.h"
#include "formats/page_summary.h"

namespace {

struct ReadingGauge {
  const char* name;
  const char* help;
  const ReadingRecord& reading;
};

struct PageGauges {
  const char* label;
  const PageRecord& page;
  PageSummary summary;
};

void AddFamily(const char* name, const char* help, std::vector<std::string>& lines) {
  lines.push_back(std::string("# HELP ") + name + " " + help);
  lines.push_back(std::string("# TYPE ") + name + " gauge");
}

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
    if (HasReading(gauge.reading)) {
      lines.push_back(std::string(gauge.name) + " " + ShortestDecimal(gauge.reading.value));
    }
  }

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
    if (!page.summary.age_seconds) continue;
    lines.push_back(PageSample(kAge, page, SecondsText(*page.summary.age_seconds)));
  }
  return lines;
}
