// The channel readers, twice per input: on the input as a response body, for
// what any page may do to them, and on a well-formed table whose cells the
// input writes, where each level and MER cell the averages take must be a
// channel's value and each cell they skip a channel without one.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "modem/body_decoding.h"
#include "modem/channel_reader.h"
#include "modem/number_conversion.h"
#include "modem/readers.h"
#include "modem/types.h"

namespace {

// Cells are written with these: digits and number signs, the letters of
// "n/a" and blanks. '|' ends a cell, '#' the level row. No tag and no phrase
// the readers key on can come of them.
constexpr char kAlphabet[] = "0123456789.,-+eE nNaA/ \t|#";

// No sum of this many cells below this magnitude leaves the float range, so
// the averages refuse no cell for its sum.
constexpr Extended kSmallMagnitude = 1e30L;

template <typename Channel>
void CheckTable(const ChannelTable<Channel>& table) {
  FUZZ_CHECK(table.channels.size() <= kMaxChannelsPerPage);
  if (table.dropped_columns > 0) FUZZ_CHECK(table.channels.size() == kMaxChannelsPerPage);
  for (const Channel& channel : table.channels) {
    if (channel.modulation) {
      // At most 32 units, each at most 3 bytes of UTF-8.
      FUZZ_CHECK(!channel.modulation->empty() && channel.modulation->size() <= 96);
    }
  }
}

void CheckAnyPage(const TextLines& lines, char decimal_separator) {
  const auto upstream = ReadUpstreamChannels(lines, decimal_separator);
  CheckTable(upstream);
  for (const UpstreamChannel& channel : upstream.channels) {
    if (channel.tx_dbmv) FUZZ_CHECK(std::isfinite(*channel.tx_dbmv));
  }
  const auto downstream = ReadDownstreamChannels(lines, decimal_separator);
  CheckTable(downstream);
  for (const DownstreamChannel& channel : downstream.channels) {
    if (channel.rx_dbmv) FUZZ_CHECK(std::isfinite(*channel.rx_dbmv));
    if (channel.mer_db) FUZZ_CHECK(std::isfinite(*channel.mer_db));
  }
}

struct Cells {
  std::vector<std::string> level;
  std::vector<std::string> quality;
  bool small = true;  // every cell that is a number is below kSmallMagnitude
};

Cells CellsOf(const std::uint8_t* data, std::size_t size) {
  Cells cells;
  std::vector<std::string>* row = &cells.level;
  std::string cell;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = kAlphabet[data[i] % (sizeof kAlphabet - 1)];
    if (c == '|' || c == '#') {
      row->push_back(cell);
      cell.clear();
      if (c == '#') row = &cells.quality;
    } else {
      cell += c;
    }
  }
  row->push_back(cell);
  for (const auto* list : {&cells.level, &cells.quality}) {
    for (const std::string& text : *list) {
      Extended value;
      for (const char separator : {'.', ','}) {
        if (TextToExtended(text, separator, value) && !(std::fabs(value) < kSmallMagnitude)) {
          cells.small = false;
        }
      }
    }
  }
  return cells;
}

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void AddRow(TextLines& lines, std::string_view header, const std::vector<std::string>& cells) {
  lines.push_back(u"<tr>");
  lines.push_back(u"\t<td>" + Widen(header) + u"</td>");
  for (const std::string& cell : cells) lines.push_back(u"\t<td>" + Widen(cell) + u"</td>");
  lines.push_back(u"</tr>");
}

template <typename Channel>
std::int32_t CountValues(const ChannelTable<Channel>& table,
                         std::optional<Reading> Channel::*field) {
  std::int32_t count = 0;
  for (const Channel& channel : table.channels) count += (channel.*field).has_value();
  return count;
}

std::size_t Columns(const std::vector<std::string>& cells) {
  return std::min(cells.size(), kMaxChannelsPerPage);
}

void CheckWellFormedTables(const Cells& cells, char decimal_separator) {
  TextLines upstream_page;
  AddRow(upstream_page, "Power Level (dBmV)", cells.level);
  AddRow(upstream_page, "T1 Timeouts", {"1.0"});
  const auto upstream = ReadUpstreamChannels(upstream_page, decimal_separator);
  FUZZ_CHECK(upstream.channels.size() == Columns(cells.level));
  FUZZ_CHECK(upstream.dropped_columns == cells.level.size() - Columns(cells.level));

  TextLines downstream_page;
  AddRow(downstream_page, "Power Level (dBmV)", cells.level);
  AddRow(downstream_page, "RxMER (dB)", cells.quality);
  AddRow(downstream_page, "Pre RS Errors", {"1.0"});
  const auto downstream = ReadDownstreamChannels(downstream_page, decimal_separator);
  const std::size_t widest = std::max(cells.level.size(), cells.quality.size());
  FUZZ_CHECK(downstream.channels.size() == std::min(widest, kMaxChannelsPerPage));
  FUZZ_CHECK(downstream.dropped_columns == widest - downstream.channels.size());

  if (!cells.small || downstream.dropped_columns > 0) return;
  CellCounts counts;
  Reading tx, rx, mer;
  ReadUpstream(upstream_page, tx, decimal_separator, &counts);
  FUZZ_CHECK(CountValues(upstream, &UpstreamChannel::tx_dbmv) == counts.tx);
  ReadDownstream(downstream_page, rx, mer, decimal_separator, &counts);
  FUZZ_CHECK(CountValues(downstream, &DownstreamChannel::rx_dbmv) == counts.rx);
  FUZZ_CHECK(CountValues(downstream, &DownstreamChannel::mer_db) == counts.mer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextLines lines;
  DecodeBody(ByteBuffer(data, data + size), lines);
  const Cells cells = CellsOf(data, size);
  for (const char separator : {'.', ','}) {
    CheckAnyPage(lines, separator);
    CheckWellFormedTables(cells, separator);
  }
  return 0;
}
