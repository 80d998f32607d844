/*
 * Builds the -VERBOSE lines, each opening with kPrefix and a topic. First comes the store
 * location, then family detection and login. Then, for the upstream and then the downstream page,
 * come its fetch, its readings, the outcome of reading or bridging, its channel lines and its
 * counter history. Every line passes through Escaped last, since page content and client error
 * text end up on a terminal.
 */
#include "formats/verbose_report.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/number_text.h"
#include "formats/reading_text.h"
#include "formats/utf8_scan.h"

namespace {

// Every line starts with this, followed by a topic such as "upstream: " or "login: ".
constexpr char kPrefix[] = "modemprobe: ";

// A reading with the name and unit printed beside it; the reference points into the RunRecord,
// which outlives the line building.
struct NamedReading {
  const char* name;
  const char* unit;
  const ReadingRecord& reading;
};

// A page reading names its cell count, a stored one says it came from the store, and one with no
// source still shows the cells seen, e.g. "MER none (0 cells)".
std::string ReadingLine(const NamedReading& named) {
  std::string line = std::string(named.name) + " ";
  switch (named.reading.source) {
    case ReadingSource::kPage:
      return line + ReadingText(named.reading) + " " + named.unit + ", averaged from " +
             std::to_string(named.reading.cells) + " cells";
    case ReadingSource::kStored:
      return line + ReadingText(named.reading) + " " + named.unit + ", from the store";
    case ReadingSource::kNone:
      break;
  }
  return line + "none (" + std::to_string(named.reading.cells) + " cells)";
}

// Missing or non-finite values print as "none"; the Reading and uint64 optionals each pick their
// own OptionalText overload.
template <typename Value>
std::string Text(const std::optional<Value>& value) {
  return OptionalText(value).value_or("none");
}

// "channel 3 (591000000 Hz): " and the lock status where the page has it.
template <typename Channel>
std::string ChannelStart(const Channel& channel, std::size_t column) {
  // Without an id, a channel is named by its 1-based column: index 0 prints "channel in column 1".
  std::string text = "channel " + (channel.channel_id ? std::to_string(*channel.channel_id)
                                                      : "in column " + std::to_string(column + 1));
  if (channel.frequency_hz) text += " (" + std::to_string(*channel.frequency_hz) + " Hz)";
  text += ":";
  if (channel.locked) text += *channel.locked ? " locked," : " not locked,";
  if (channel.modulation) text += " " + *channel.modulation + ",";
  return text;
}

std::string ChannelLine(const DownstreamChannel& channel, std::size_t column) {
  return ChannelStart(channel, column) + " RX " + Text(channel.rx_dbmv) + " dBmV, MER " +
         Text(channel.mer_db) + " dB, Pre RS " + Text(channel.pre_rs_errors) + ", Post RS " +
         Text(channel.post_rs_errors);
}

std::string ChannelLine(const UpstreamChannel& channel, std::size_t column) {
  std::string line = ChannelStart(channel, column) + " TX " + Text(channel.tx_dbmv) + " dBmV";
  // Every timeout slot is printed, an empty one as "none", so each upstream line has the same T1,
  // T2, … list up to the array's size.
  for (std::size_t i = 0; i < channel.timeouts.size(); ++i) {
    line += ", T" + std::to_string(i + 1) + " " + Text(channel.timeouts[i]);
  }
  return line;
}

// "Pre RS" is returned after the switch, so any value of Counter not listed also reads as "Pre
// RS".
const char* CounterName(Counter counter) {
  switch (counter) {
    case Counter::kT3Timeouts:
      return "T3";
    case Counter::kT4Timeouts:
      return "T4";
    case Counter::kPostRsErrors:
      return "Post RS";
    case Counter::kPreRsErrors:
      break;
  }
  return "Pre RS";
}

// "1 sample", "2 samples".
std::string Counted(std::size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// The page's counter history and the growth judged in the window.
std::string HistoryLine(const GrowthRecord& growth) {
  const WindowGrowth& window = growth.window;
  // When ShortOfWindow holds, the seconds of the window the history covers are inserted before the
  // step count.
  std::string line =
      "counter history " + growth.value_name + ": " + Counted(growth.samples, "sample") + " over " +
      SecondsText(growth.history_seconds) + " s; in the last " +
      std::to_string(window.window_minutes) + " min " +
      (ShortOfWindow(window)
           ? "(the history reaches back " + SecondsText(window.reach_seconds) + " s of it) "
           : "") +
      Counted(window.steps, "step") + " over " + SecondsText(window.span_seconds) + " s";
  if (window.restarted) line += ", the modem restarted";
  if (window.growth.empty()) return line + ": no growth";
  // Growth entries keep their stored order, the first after a colon and the rest after commas: ":
  // T3 +2 on channel 5, Post RS +1 on channel 7".
  for (std::size_t i = 0; i < window.growth.size(); ++i) {
    const CounterGrowth& grown = window.growth[i];
    line += std::string(i == 0 ? ": " : ", ") + CounterName(grown.counter) + " +" +
            std::to_string(grown.amount) + " on channel " + std::to_string(grown.channel.id);
  }
  return line;
}

// A line per channel, what was dropped, and how the counters grew.
template <typename Channel>
void DescribeChannels(const std::string& prefix, const ChannelTable<Channel>& table,
                      const PageRecord& page, const GrowthRecord& growth,
                      std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < table.channels.size(); ++i) {
    lines.push_back(prefix + ChannelLine(table.channels[i], i));
  }
  // Columns beyond kMaxChannelsPerPage are only counted here; they have no channel lines.
  if (table.dropped_columns > 0) {
    lines.push_back(prefix + std::to_string(table.dropped_columns) + " columns past the first " +
                    std::to_string(kMaxChannelsPerPage) + " dropped");
  }
  // The wording switches on the count: 1 gives "1 channel dropped: its id and frequency repeat an
  // earlier channel's".
  if (table.repeated_keys > 0) {
    lines.push_back(prefix + std::to_string(table.repeated_keys) +
                    (table.repeated_keys == 1
                         ? " channel dropped: its id and frequency repeat"
                         : " channels dropped: their ids and frequencies repeat") +
                    " an earlier channel's");
  }
  // A history that could not be saved is not one to tell.
  if (growth.has_history && page.failed_saves.empty()) {
    lines.push_back(prefix + HistoryLine(growth));
  }
}

// What one fetch got: "HTTP 200, 589 bytes in 0.001 s", or "no response
// after 2 s: " and the client's words.
std::string FetchText(const FetchResult& fetch) {
  // Without a response, the client's error is the whole account; with one, the line gives the
  // status, body size and time.
  if (!fetch.responded) {
    return "no response after " + SecondsText(fetch.seconds) + " s: " + fetch.error;
  }
  return "HTTP " + std::to_string(fetch.http_status) + ", " + std::to_string(fetch.bytes) +
         " bytes in " + SecondsText(fetch.seconds) + " s";
}

// A login of the modem's own: each request (never its headers or body),
// whether it logged out, and the certificate of an HTTPS modem.
void DescribeLogin(const FamilyRecord& family, std::vector<std::string>& lines) {
  const std::string prefix = std::string(kPrefix) + "login: ";
  if (family.behind_login) {
    lines.push_back(prefix + "at " + family.origin +
                    (family.login_detail.empty() ? "" : ": " + family.login_detail));
  }
  // find gives npos when the path has no '?', and substr(0, npos) then keeps the whole path.
  for (const SessionRequest& request : family.login_requests) {
    const FetchResult& fetch = request.fetch;
    // The query may carry a token: only the path is told.
    lines.push_back(prefix + request.method + " " + request.path.substr(0, request.path.find('?')) +
                    ": " + FetchText(fetch));
  }
  // The logout outcome is told only for a login that made at least one request.
  if (family.behind_login && !family.login_requests.empty()) {
    lines.push_back(prefix + (family.logged_out ? "logged out" : "no logout sent"));
  }
  // Each certificate state but kNone adds one line with the certificate text and what was done
  // with it.
  switch (family.certificate_state) {
    case FamilyRecord::Certificate::kNone:
      break;
    case FamilyRecord::Certificate::kPinned:
      lines.push_back(prefix + "certificate " + family.certificate + ", as remembered");
      break;
    case FamilyRecord::Certificate::kNewlyPinned:
      lines.push_back(prefix + "certificate " + family.certificate +
                      ", remembered now for this address");
      break;
    case FamilyRecord::Certificate::kRefused:
      lines.push_back(prefix + "certificate " + family.certificate +
                      " refused: not the one remembered, nothing was sent");
      break;
  }
}

// Which family's pages the run read and how it knew; each detection step.
// Nothing for the built-in pages read as every run reads them first.
void DescribeFamily(const FamilyRecord& family, std::vector<std::string>& lines) {
  const std::string prefix = std::string(kPrefix) + "family: ";
  if (!family.forgotten.empty()) {
    lines.push_back(prefix + family.forgotten +
                    " was remembered for this address, but its page is no longer its page");
  }
  for (const DetectionStep& step : family.detection) {
    // A step that reuses an earlier fetch leaves out "GET" and points back to it; the others show
    // the origin and path fetched.
    std::string line = std::string(kPrefix) + "detect: " + (step.earlier ? "" : "GET ") +
                       step.https_origin + step.path +
                       (step.earlier ? " as fetched above: " : ": ");
    line += FetchText(step.fetch);
    // A verdict is added only after a response. The order of checks makes a Basic login prompt
    // outrank a login page, and both outrank the plain family page.
    if (step.fetch.responded) {
      line += ": ";
      if (step.family.empty()) {
        line += "no family's page";
      } else if (step.asks_for_login) {
        line += "asks for a login (HTTP Basic), as " + step.family + " does";
      } else if (step.shows_login_page) {
        line += "the " + step.family + " login page";
      } else {
        line += "the " + step.family + " page";
      }
    }
    lines.push_back(line);
  }
  switch (family.source) {
    case FamilyRecord::Source::kBuiltIn:
      // For the built-in pages nothing is said unless detection ran and found no family.
      if (!family.detection.empty() && family.name.empty()) {
        lines.push_back(prefix + "none found: no family of status pages answered");
      }
      break;
    case FamilyRecord::Source::kSetting:
      lines.push_back(prefix + family.name + ", as MODEMPROBE_MODEL names");
      break;
    case FamilyRecord::Source::kRemembered:
      lines.push_back(prefix + family.name + ", remembered for this address");
      break;
    case FamilyRecord::Source::kDetected:
      lines.push_back(prefix + family.name +
                      (family.remembered_now ? ", found this run and remembered"
                                             : ", found this run; not remembered, as its pages "
                                               "gave no channels"));
      break;
  }
  // Login lines always follow the family lines.
  DescribeLogin(family, lines);
}

void DescribePage(const char* name, const PageRecord& page,
                  std::initializer_list<NamedReading> readings, std::vector<std::string>& lines) {
  const std::string prefix = std::string(kPrefix) + name + ": ";
  lines.push_back(prefix + "GET " + page.url);
  const FetchResult& fetch = page.fetch;
  // An error on a fetch that responded is shown in parentheses; for a fetch that did not respond,
  // FetchText already includes it.
  const std::string cut = fetch.responded && !fetch.error.empty() ? " (" + fetch.error + ")" : "";
  lines.push_back(prefix + FetchText(fetch) + cut);
  if (fetch.responded && !fetch.whole) {
    lines.push_back(prefix + "the body is not whole: no channels taken from it");
  }
  if (!fetch.deadline_gap.empty()) lines.push_back(prefix + fetch.deadline_gap);
  for (const NamedReading& named : readings) lines.push_back(prefix + ReadingLine(named));

  // For a read page the line ends with the storing outcome, listing each failed save and the
  // shared error; the return skips the bridge lines.
  if (page.read) {
    std::string line = prefix + "read; ";
    if (page.failed_saves.empty()) {
      line += "its readings are stored";
    } else {
      line += "saving";
      for (std::size_t i = 0; i < page.failed_saves.size(); ++i) {
        line += (i == 0 ? " " : ", ") + page.failed_saves[i];
      }
      line += " failed: " + page.save_error;
    }
    lines.push_back(line);
    return;
  }
  // The fetch line above already gave the client's reason.
  std::string line = prefix +
                     (page.login_refused  ? LoginProblem(page)
                      : page.not_its_page ? "not the page of the family it was read as"
                      : fetch.responded   ? "no readings in the page"
                                          : "not read") +
                     "; ";
  const BridgeDecision& bridge = page.bridge;
  // The age of what is stored comes first, with one wording for each state, before anything about
  // bridging.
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
  // Bridge wording is added only when something is stored; otherwise the line ends with the
  // stored-age part.
  if (bridge.anything_stored) {
    // The four-line report bridges by the last good page of either kind.
    line += bridge.fresh ? "; the stored readings stand in" : "; too long ago to stand in";
    // The other page renewed the bridge when the bridge's age is more than a second below this
    // page's stored age. For example, 600 s against 30 s adds "read 30 s ago", while 600 s against
    // 599.5 s adds nothing; the check on >= 0 rules out negative bridge ages.
    const bool renewed_by_other_page = page.stored_age.state == StoredAge::State::kKnown &&
                                       bridge.age_seconds >= 0 &&
                                       bridge.age_seconds + 1 < page.stored_age.seconds;
    if (bridge.fresh && renewed_by_other_page) {
      line += ", kept fresh by the other page, read " + SecondsText(bridge.age_seconds) + " s ago";
    }
    // If any of the page's readings is not current, a fresh bridge feeds only the MRTG lines; the
    // Prometheus report likewise writes no sample for such readings.
    const bool current =
        std::all_of(readings.begin(), readings.end(),
                    [](const NamedReading& named) { return named.reading.current; });
    if (bridge.fresh && !current) line += ", for the MRTG reports only";
  }
  lines.push_back(line);
}

// Page text goes to a terminal: its control characters (but tab) are written
// as \xHH, C1 ones (U+0080 to U+009F, which some terminals take for ESC
// sequences) by their code point, so a page cannot send escape sequences; so
// is each byte that is not UTF-8, which a terminal of another code page may
// read as one.
std::string Escaped(const std::string& line) {
  // Lowercase digits: 0x1b is written as \x1b.
  static constexpr char kHex[] = "0123456789abcdef";
  const auto append_escape = [](unsigned char code, std::string& text) {
    text += "\\x";
    text += kHex[code >> 4];
    text += kHex[code & 0xf];
  };
  std::string text;
  text.reserve(line.size());
  std::size_t at = 0;
  // Each pass consumes a whole well-formed sequence or the ill-formed bytes one replacement stands
  // for (at least one), so at always advances.
  while (at < line.size()) {
    const auto byte = static_cast<unsigned char>(line[at]);
    std::size_t ill_formed = 0;
    const std::size_t length = WellFormedLength(line, at, ill_formed);
    if (length == 0) {
      for (std::size_t i = 0; i < ill_formed; ++i) {
        append_escape(static_cast<unsigned char>(line[at + i]), text);
      }
      at += ill_formed;
    } else if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
      append_escape(byte, text);
      ++at;
    } else if (const unsigned char c1 = C1Control(std::string_view(line).substr(at, length))) {
      append_escape(c1, text);
      at += length;
    } else {
      text.append(line, at, length);
      at += length;
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> VerboseLines(const RunRecord& record) {
  std::vector<std::string> lines;
  // The first line always names where the store is, before any family or page lines.
  lines.push_back(std::string(kPrefix) + "store: " + record.store_location);
  DescribeFamily(record.family, lines);
  DescribePage("upstream", record.upstream, {{"TX", "dBmV", record.tx}}, lines);
  DescribeChannels(std::string(kPrefix) + "upstream: ", record.upstream_channels, record.upstream,
                   record.upstream_growth, lines);
  DescribePage("downstream", record.downstream,
               {{"RX", "dBmV", record.rx}, {"MER", "dB", record.mer}}, lines);
  DescribeChannels(std::string(kPrefix) + "downstream: ", record.downstream_channels,
                   record.downstream, record.downstream_growth, lines);
  // Escaping runs once over the finished lines, so text joined from several sources is all escaped
  // alike; the ASCII prefixes pass through unchanged.
  for (std::string& line : lines) line = Escaped(line);
  return lines;
}
