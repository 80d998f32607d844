#include "formats/check_report.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/line_health_check.h"
#include "formats/reading_text.h"
#include "formats/utf8_scan.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

const char* StateWord(int state) {
  switch (state) {
    case kCheckOk:
      return "OK";
    case kCheckWarning:
      return "WARNING";
    case kCheckCritical:
      return "CRITICAL";
  }
  return "UNKNOWN";
}

// Text from outside (the HTTP client's words, a parameter) made fit for the
// status line: a '|' would start the performance data there, a line end
// would end the line, and Nagios rewrites a ';' to ':'. Control characters
// (C0, DEL, C1) become blanks, so that a terminal running the check by hand
// is sent no escape sequence; a byte that is not UTF-8 becomes U+FFFD.
std::string PluginText(const std::string& text) {
  std::string fit;
  fit.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    std::size_t ill_formed = 0;
    const std::size_t length = WellFormedLength(text, at, ill_formed);
    if (length == 0) {
      fit += "\xEF\xBF\xBD";
      at += ill_formed;
      continue;
    }
    if (c == '|') {
      fit += '/';
    } else if (c == ';') {
      fit += ',';
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
               C1Control(std::string_view(text).substr(at, length)) != 0) {
      fit += ' ';
    } else {
      fit.append(text, at, length);
    }
    at += length;
  }
  return fit;
}

struct CheckedReading {
  const char* name;
  const char* label;
  const char* unit;
  const ReadingRecord& reading;
  const PageRecord& page;
  const char* page_name;
  const ReadingThresholds& thresholds;
};

// Adds |checked| to the status text and the performance data; returns its
// state.
int CheckReading(const CheckedReading& checked, std::vector<std::string>& texts,
                 std::vector<std::string>& performance) {
  const ReadingRecord& reading = checked.reading;
  std::string text = std::string(checked.name) + " ";
  // A good upstream page lets older downstream readings stand in for the
  // four-line report; the check counts a stored reading only while the run
  // holds it current (its own page read within the bridge's window).
  const std::optional<double> age = ReadingAge(reading, checked.page);
  if (reading.source == ReadingSource::kStored && !reading.current) {
    text += "missing (";
    if (age) {
      text += std::string("the ") + checked.page_name + " page has not been read for " +
              std::to_string(std::llround(*age)) + " s)";
    } else if (checked.page.stored_age.state == StoredAge::State::kClockBehind) {
      text += std::string("the clock is behind the time the ") + checked.page_name +
              " page was last read)";
    } else {
      text += "stored, of unknown age)";
    }
    texts.push_back(text);
    return kCheckCritical;
  }
  if (!HasReading(reading)) {
    // Without its page the line or the modem is down: the page's own note
    // says why. A page that was read simply had no cells for it.
    text += "missing";
    if (checked.page.read) {
      text += std::string(" (no cells in the ") + checked.page_name + " page)";
    }
    texts.push_back(text);
    return kCheckCritical;
  }

  const std::string value = ReadingText(reading);
  const int state = ReadingState(ReadingNumber(reading), checked.thresholds);
  text += value + " " + checked.unit;
  std::vector<std::string> notes;
  if (reading.source == ReadingSource::kStored) {
    notes.push_back("stored, last good page " + std::to_string(std::llround(age.value_or(0))) +
                    " s ago");
  }
  if (state != kCheckOk) notes.push_back(RangeNote(state, checked.thresholds));
  for (std::size_t i = 0; i < notes.size(); ++i) text += (i == 0 ? " (" : ", ") + notes[i];
  if (!notes.empty()) text += ")";
  texts.push_back(text);

  performance.push_back(std::string(checked.label) + "=" + value + ";" +
                        RangeText(checked.thresholds.warning) + ";" +
                        RangeText(checked.thresholds.critical));
  return state;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

}  // namespace

CheckThresholds DefaultCheckThresholds() {
  CheckThresholds thresholds;
  thresholds.tx = {{35, 51}, {30, 54}};
  thresholds.rx = {{-7, 7}, {-15, 15}};
  thresholds.mer = {{33, kInfinity}, {30, kInfinity}};
  thresholds.uncorrectable = {{0, 10}, {0, 100}};
  thresholds.t3 = {{0, 0}, {-kInfinity, kInfinity}};
  thresholds.t4 = {{-kInfinity, kInfinity}, {0, 0}};
  return thresholds;
}

int ReadingState(double value, const ReadingThresholds& thresholds) {
  if (RangeAlerts(thresholds.critical, value)) return kCheckCritical;
  if (RangeAlerts(thresholds.warning, value)) return kCheckWarning;
  return kCheckOk;
}

CheckOutcome CheckReport(const RunRecord& record, const CheckThresholds& thresholds) {
  // A refused login is a setting to make, not the state of the line.
  if (record.upstream.login_refused || record.downstream.login_refused) {
    const PageRecord& page = record.upstream.login_refused ? record.upstream : record.downstream;
    return {{CheckUnknownLine(LoginProblem(page))}, kCheckUnknown};
  }
  const CheckedReading readings[] = {
      {"TX", "tx", "dBmV", record.tx, record.upstream, "upstream", thresholds.tx},
      {"RX", "rx", "dBmV", record.rx, record.downstream, "downstream", thresholds.rx},
      {"MER", "mer", "dB", record.mer, record.downstream, "downstream", thresholds.mer},
  };
  std::vector<std::string> texts;
  std::vector<std::string> performance;
  int state = kCheckOk;
  for (const CheckedReading& checked : readings) {
    const int reading_state = CheckReading(checked, texts, performance);
    if (reading_state > state) state = reading_state;
  }
  const LineHealth health = CheckLineHealth(record, thresholds);
  std::vector<std::string> findings;
  for (const HealthFinding& finding : health.findings) {
    findings.push_back(finding.text);
    if (finding.state > state) state = finding.state;
  }
  performance.insert(performance.end(), health.performance.begin(), health.performance.end());

  std::string line = std::string("MODEM ") + StateWord(state) + " - " + Joined(texts, ", ");
  // No ';' anywhere in the status text: Nagios rewrites it to ':'.
  if (!findings.empty()) line += ", " + Joined(findings, ", ");
  // Why a reading is stored or missing: its page could not be read.
  const std::pair<const char*, const PageRecord*> pages[] = {{"upstream", &record.upstream},
                                                             {"downstream", &record.downstream}};
  for (const auto& [name, page] : pages) {
    if (!page->read) {
      line += std::string(", ") + name + " page not read: " + PluginText(PageError(*page));
    }
  }
  // A missing reading has no value to give; it is left out rather than
  // written as U, which not every reader of performance data takes.
  if (!performance.empty()) line += " | " + Joined(performance, " ");
  return {{line}, state};
}

std::string CheckUnknownLine(const std::string& why) {
  return "MODEM UNKNOWN - " + PluginText(why);
}
