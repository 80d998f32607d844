// The rules every family's rows go through on their way to channels: which
// cell holds what, empty slots, unlocked channels, one channel per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "modem/channel_reader.h"
#include "modem/tables/cell_values.h"
#include "modem/tables/html_table.h"

using CellIndex = std::optional<std::size_t>;

// Where each field of a downstream row sits; a field without a cell is empty.
struct DownstreamLayout {
  CellIndex channel_id, lock, kind, modulation, frequency, level, snr, corrected, uncorrectable;
  // The kind when no cell tells it.
  ChannelKind default_kind = ChannelKind::kScQam;
  // The unit of a frequency written without one.
  std::uint64_t bare_frequency_unit = kHertz;
};

struct UpstreamLayout {
  CellIndex channel_id, lock, kind, modulation, frequency, level;
  ChannelKind default_kind = ChannelKind::kScQam;
  std::uint64_t bare_frequency_unit = kHertz;
};

// Adds the channel of one row to |table|, unless the row is no channel
// (IsNoChannel: an unused slot, or an empty tuner where the layout has a
// frequency) or repeats a key (id, frequency, kind) the page had already. A row that says it is not
// locked, or has no lock column and no value at all, is an unlocked channel whose values are empty.
// Past kMaxChannelsPerPage the row is counted in dropped_columns.
void AddRow(ChannelTable<DownstreamChannel>& table, const HtmlRow& cells,
            const DownstreamLayout& layout);
void AddRow(ChannelTable<UpstreamChannel>& table, const HtmlRow& cells,
            const UpstreamLayout& layout);

// A header phrase and the layout field of its column.
template <typename Layout>
struct Column {
  std::string_view header;
  CellIndex Layout::*field;
};

// The header cell matching |phrase| in any case, a unit in parentheses after
// it allowed ("Channel Width(MHz)").
CellIndex FindColumn(const HtmlRow& header, std::string_view phrase);

// Reads a table of one row per channel: its header row is the first row
// holding every column's header; every later row is a channel row. False
// when there is no table or no such header row: not this page.
template <typename Channel, typename Layout>
bool ReadChannelTable(const HtmlTable* table, const std::vector<Column<Layout>>& columns,
                      Layout layout, ChannelTable<Channel>& channels) {
  if (table == nullptr) return false;
  for (std::size_t header = 0; header < table->rows.size(); ++header) {
    bool found = true;
    for (const Column<Layout>& column : columns) {
      layout.*column.field = FindColumn(table->rows[header], column.header);
      found = found && (layout.*column.field).has_value();
    }
    if (!found) continue;
    for (std::size_t row = header + 1; row < table->rows.size(); ++row) {
      AddRow(channels, table->rows[row], layout);
    }
    return true;
  }
  return false;
}

// The first table whose first cell reads |title| (any case), or with the id
// |id|; none when the page has no such table.
const HtmlTable* FindTableTitled(const HtmlPage& page, std::string_view title);
const HtmlTable* FindTableById(const HtmlPage& page, std::string_view id);

// The trimmed text of the page's element with the id |id|; empty when none.
std::string_view ElementText(const HtmlPage& page, std::string_view id);

// What tells two channels of one page apart: the kind, and the id and
// frequency, or for an OFDM/OFDMA channel that lacks either, its index among
// the page's channels of its kind.
struct ChannelKey {
  ChannelKind kind = ChannelKind::kScQam;
  std::optional<std::uint64_t> channel_id;
  std::optional<std::uint64_t> frequency_hz;
  std::optional<std::size_t> index_of_kind;
  bool operator==(const ChannelKey& other) const {
    return kind == other.kind && channel_id == other.channel_id &&
           frequency_hz == other.frequency_hz && index_of_kind == other.index_of_kind;
  }
};

// The keys of |table|'s channels, in their order.
std::vector<ChannelKey> ChannelKeys(const ChannelTable<DownstreamChannel>& table);
std::vector<ChannelKey> ChannelKeys(const ChannelTable<UpstreamChannel>& table);
