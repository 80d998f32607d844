/*
 * Parses channel records, separated by "|+|" with fields split by "^", into downstream or upstream
 * channel tables. ForEachRecord cuts the text into trimmed records, and Fields splits each record
 * into trimmed fields. The two Add functions set the field positions in a layout and pass each
 * record with the expected field count to AddRow. Records with any other field count are counted
 * and the count is returned.
 */
#include "modem/logins/hnap_channels.h"

#include "modem/tables/channel_rows.h"

namespace {

constexpr std::string_view kRecordSeparator = "|+|";
constexpr std::size_t kDownstreamFields = 9;
constexpr std::size_t kUpstreamFields = 7;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The trimmed fields of |record|, without the empty one its closing "^"
// leaves.
HtmlRow Fields(std::string_view record) {
  HtmlRow fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = record.find('^', start);
    // When no '^' is left, end is npos, and substr clamps the overlong count, so the last field
    // runs to the end of the record.
    fields.emplace_back(Trimmed(record.substr(start, end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // "1^Locked^QAM256^" splits into "1", "Locked", "QAM256" and "", and the last one is dropped,
  // leaving 3 fields.
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return fields;
}

// Calls |add| with the fields of each record of |records| that has
// |field_count| of them; returns how many records had not.
template <typename Add>
std::size_t ForEachRecord(std::string_view records, std::size_t field_count, Add add) {
  std::size_t skipped = 0;
  std::size_t start = 0;
  // The "<=" also reads the text after the last separator; once end is the size, start passes it
  // by 3 and the loop stops.
  while (start <= records.size()) {
    std::size_t end = records.find(kRecordSeparator, start);
    if (end == std::string_view::npos) end = records.size();
    const std::string_view record = Trimmed(records.substr(start, end - start));
    // Blank records, like the one a trailing separator leaves, are neither added nor counted as
    // skipped.
    if (!record.empty()) {
      const HtmlRow fields = Fields(record);
      if (fields.size() == field_count) {
        add(fields);
      } else {
        ++skipped;
      }
    }
    start = end + kRecordSeparator.size();
  }
  return skipped;
}

}  // namespace

std::size_t AddHnapDownstream(std::string_view records, std::uint64_t frequency_unit_hz,
                              ChannelTable<DownstreamChannel>& table) {
  DownstreamLayout layout;
  layout.lock = 1;
  // Kind and modulation are both read from field 2.
  layout.kind = 2;
  layout.modulation = 2;
  layout.channel_id = 3;
  layout.frequency = 4;
  layout.level = 5;
  layout.snr = 6;
  layout.corrected = 7;
  layout.uncorrectable = 8;
  layout.bare_frequency_unit = frequency_unit_hz;
  // Returns how many nonblank records lacked 9 fields.
  return ForEachRecord(records, kDownstreamFields,
                       [&](const HtmlRow& fields) { AddRow(table, fields, layout); });
}

std::size_t AddHnapUpstream(std::string_view records, std::uint64_t frequency_unit_hz,
                            ChannelTable<UpstreamChannel>& table) {
  UpstreamLayout layout;
  layout.lock = 1;
  layout.kind = 2;
  layout.modulation = 2;
  layout.channel_id = 3;
  // Field 4 is a symbol rate or a width, which no channel keeps.
  layout.frequency = 5;
  layout.level = 6;
  layout.bare_frequency_unit = frequency_unit_hz;
  return ForEachRecord(records, kUpstreamFields,
                       [&](const HtmlRow& fields) { AddRow(table, fields, layout); });
}
