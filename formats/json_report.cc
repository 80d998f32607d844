#include "formats/json_report.h"

#include <cmath>
#include <initializer_list>

#include "formats/json_text.h"
#include "formats/number_text.h"
#include "formats/page_summary.h"

namespace {

struct JsonReading {
  const char* key;
  const ReadingRecord& reading;
};

const char* SourceName(ReadingSource source) {
  switch (source) {
    case ReadingSource::kPage:
      return "page";
    case ReadingSource::kStored:
      return "stored";
    case ReadingSource::kNone:
      break;
  }
  return "none";
}

std::string ReadingValue(const ReadingRecord& reading) {
  // JSON has no infinity or NaN; neither can come from a page or the store,
  // but the document must stay valid whatever the record holds.
  if (!HasReading(reading) || !std::isfinite(reading.value)) return "null";
  return ShortestDecimal(reading.value);
}

void AppendPage(const char* name, const PageRecord& page, const PageSummary& summary,
                std::initializer_list<JsonReading> readings, std::string& json) {
  json += std::string("\"") + name + "\":{\"read\":" + (page.read ? "true" : "false");
  json += std::string(",\"source\":\"") + SourceName(summary.source) + "\"";
  json += ",\"age_seconds\":";
  json += summary.age_seconds ? SecondsText(*summary.age_seconds) : "null";
  for (const JsonReading& named : readings) {
    json += std::string(",\"") + named.key + "\":" + ReadingValue(named.reading);
  }
  json += ",\"error\":";
  json += page.read ? "null" : JsonString(PageError(page));
  json += "}";
}

}  // namespace

std::string JsonReport(const RunRecord& record) {
  std::string json = "{";
  AppendPage("upstream", record.upstream, SummarizeUpstream(record), {{"tx_dbmv", record.tx}},
             json);
  json += ",";
  AppendPage("downstream", record.downstream, SummarizeDownstream(record),
             {{"rx_dbmv", record.rx}, {"mer_db", record.mer}}, json);
  return json + "}";
}
