#include "formats/verbose_report.h"

#include <string>

#include "formats/number_text.h"

namespace {

constexpr char kPrefix[] = "modemprobe: ";

struct NamedReading {
  const char* name;
  const char* unit;
  const ReadingRecord& reading;
};

std::string ReadingLine(const NamedReading& named) {
  std::string line = std::string(named.name) + " ";
  switch (named.reading.source) {
    case ReadingSource::kPage:
      return line + ShortestDecimal(named.reading.value) + " " + named.unit + ", averaged from " +
             std::to_string(named.reading.cells) + " cells";
    case ReadingSource::kStored:
      return line + ShortestDecimal(named.reading.value) + " " + named.unit + ", from the store";
    case ReadingSource::kNone:
      break;
  }
  return line + "none (" + std::to_string(named.reading.cells) + " cells)";
}

void DescribePage(const char* name, const PageRecord& page,
                  std::initializer_list<NamedReading> readings, std::vector<std::string>& lines) {
  const std::string prefix = std::string(kPrefix) + name + ": ";
  lines.push_back(prefix + "GET " + page.url);
  const FetchResult& fetch = page.fetch;
  if (fetch.responded) {
    std::string line = prefix + "HTTP " + std::to_string(fetch.http_status) + ", " +
                       std::to_string(fetch.bytes) + " bytes in " + SecondsText(fetch.seconds) +
                       " s";
    if (!fetch.error.empty()) line += " (" + fetch.error + ")";
    lines.push_back(line);
  } else {
    lines.push_back(prefix + "no response after " + SecondsText(fetch.seconds) +
                    " s: " + fetch.error);
  }
  for (const NamedReading& named : readings) lines.push_back(prefix + ReadingLine(named));

  if (page.read) {
    lines.push_back(prefix + "read; its readings are stored");
    return;
  }
  // The fetch line above already gave the client's reason.
  std::string line = prefix + (fetch.responded ? "no readings in the page" : "not read") + "; ";
  const BridgeDecision& bridge = page.bridge;
  switch (page.stored_age.state) {
    case StoredAge::State::kNothingStored:
      line += "nothing stored to stand in";
      break;
    case StoredAge::State::kClockBehind:
      line += "the clock is behind the time the page was last read";
      break;
    case StoredAge::State::kKnown:
      line += "the page was last read " + SecondsText(page.stored_age.seconds) + " s ago";
      break;
  }
  if (bridge.anything_stored) {
    // The four-line report bridges by the last good page of either kind.
    line += bridge.fresh ? "; the stored readings stand in" : "; too long ago to stand in";
    const bool renewed_by_other_page = page.stored_age.state == StoredAge::State::kKnown &&
                                       bridge.age_seconds >= 0 &&
                                       bridge.age_seconds + 1 < page.stored_age.seconds;
    if (bridge.fresh && renewed_by_other_page) {
      line += ", kept fresh by the other page, read " + SecondsText(bridge.age_seconds) + " s ago";
    }
  }
  lines.push_back(line);
}

}  // namespace

std::vector<std::string> VerboseLines(const RunRecord& record) {
  std::vector<std::string> lines;
  lines.push_back(std::string(kPrefix) + "store: " + record.store_location);
  DescribePage("upstream", record.upstream, {{"TX", "dBmV", record.tx}}, lines);
  DescribePage("downstream", record.downstream,
               {{"RX", "dBmV", record.rx}, {"MER", "dB", record.mer}}, lines);
  return lines;
}
