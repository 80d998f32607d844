/*
 * Turns table rows into downstream and upstream channels. AddRow reads the shared fields through
 * CommonFields plus its own readings. Settle then applies, in order, the unlocked rule,
 * IsNoChannel, the repeat check and the page cap. Cell gives an empty view for a missing column or
 * a short row, and the value parsers read empty as no value, so a layout need not match every
 * row's length. Column and table lookups compare text by words, in any case, through header_words.
 */
#include "modem/tables/channel_rows.h"

#include <algorithm>
#include <limits>

#include "modem/ascii_text.h"
#include "modem/tables/header_words.h"

namespace {

constexpr std::uint64_t kMaxCounter = std::numeric_limits<std::uint64_t>::max();

std::string_view Cell(const HtmlRow& cells, CellIndex index) {
  // Covers both a layout without the column and a row shorter than the header.
  if (!index || *index >= cells.size()) return {};
  return cells[*index];
}

ChannelKind KindOf(const HtmlRow& cells, CellIndex index, ChannelKind default_kind,
                   ChannelKind wide_kind) {
  const std::string_view text = Cell(cells, index);
  // No kind column, or a no-value cell, gives the layout's default. Any other text that is neither
  // OFDM nor "other" is SC-QAM, so "QAM256" gives kScQam even where the default is a wide kind.
  if (!index || IsNoValue(text)) return default_kind;
  // One family writes "Other" for its OFDM channels' modulation.
  if (ContainsIgnoringCase(text, "ofdm") || EqualsIgnoringAsciiCase(text, "other"))
    return wide_kind;
  return ChannelKind::kScQam;
}

bool NeedsIndexKey(ChannelKind kind, const std::optional<std::uint64_t>& channel_id,
                   const std::optional<std::uint64_t>& frequency_hz) {
  // SC-QAM channels are always keyed by id and frequency, even missing ones; a wide channel
  // lacking either is keyed by position.
  return kind != ChannelKind::kScQam && (!channel_id || !frequency_hz);
}

template <typename Channel>
std::vector<ChannelKey> KeysOf(const ChannelTable<Channel>& table) {
  std::vector<ChannelKey> keys;
  std::size_t of_kind[3] = {0, 0, 0};
  for (const Channel& channel : table.channels) {
    ChannelKey key{channel.kind, channel.channel_id, channel.frequency_hz, std::nullopt};
    // The counter advances for every channel of the kind, keyed or not, so index_of_kind is the
    // position among all of them. For example, an OFDM channel with id and frequency followed by
    // one without gives the second index 1.
    std::size_t& index = of_kind[static_cast<int>(channel.kind)];
    if (NeedsIndexKey(channel.kind, channel.channel_id, channel.frequency_hz)) {
      // Cleared so that a partly known channel matches by position alone.
      key.channel_id.reset();
      key.frequency_hz.reset();
      key.index_of_kind = index;
    }
    ++index;
    keys.push_back(key);
  }
  return keys;
}

bool HasValues(const DownstreamChannel& channel) {
  return channel.modulation || channel.rx_dbmv || channel.mer_db || channel.pre_rs_errors ||
         channel.post_rs_errors;
}
bool HasValues(const UpstreamChannel& channel) { return channel.modulation || channel.tx_dbmv; }

void ClearValues(DownstreamChannel& channel) {
  channel.modulation.reset();
  channel.rx_dbmv.reset();
  channel.mer_db.reset();
  channel.pre_rs_errors.reset();
  channel.post_rs_errors.reset();
}
void ClearValues(UpstreamChannel& channel) {
  channel.modulation.reset();
  channel.tx_dbmv.reset();
}

// The fields both directions have, from the cells both layouts name alike.
template <typename Channel, typename Layout>
Channel CommonFields(const HtmlRow& cells, const Layout& layout, ChannelKind wide_kind) {
  Channel channel;
  channel.kind = KindOf(cells, layout.kind, layout.default_kind, wide_kind);
  channel.channel_id = ChannelIdValue(Cell(cells, layout.channel_id));
  channel.frequency_hz = FrequencyHz(Cell(cells, layout.frequency), layout.bare_frequency_unit);
  channel.locked = layout.lock ? LockValue(Cell(cells, layout.lock)) : std::nullopt;
  channel.modulation = layout.modulation ? TextValue(Cell(cells, layout.modulation)) : std::nullopt;
  return channel;
}

// The common end of AddRow: empty slots, unlocked channels, repeated keys,
// the cap.
template <typename Channel, typename Layout>
void Settle(ChannelTable<Channel>& table, Channel channel, const Layout& layout) {
  // Without a lock column, a row with no value at all counts as unlocked.
  if (!layout.lock && !HasValues(channel)) channel.locked = false;
  if (IsNoChannel(channel, layout.frequency.has_value())) return;
  // True only when |locked| holds false; an unknown lock keeps the values.
  if (channel.locked == false) ClearValues(channel);
  // Only fully keyed channels are checked for repeats, and the first row of a key is kept.
  if (!NeedsIndexKey(channel.kind, channel.channel_id, channel.frequency_hz)) {
    const bool repeated =
        std::any_of(table.channels.begin(), table.channels.end(), [&](const Channel& kept) {
          return kept.kind == channel.kind && kept.channel_id == channel.channel_id &&
                 kept.frequency_hz == channel.frequency_hz;
        });
    if (repeated) return;
  }
  // Checked after the repeat test, so a repeated row is never counted as dropped.
  if (table.channels.size() >= kMaxChannelsPerPage) {
    ++table.dropped_columns;
    return;
  }
  table.channels.push_back(std::move(channel));
}

}  // namespace

void AddRow(ChannelTable<DownstreamChannel>& table, const HtmlRow& cells,
            const DownstreamLayout& layout) {
  auto channel = CommonFields<DownstreamChannel>(cells, layout, ChannelKind::kOfdm);
  channel.rx_dbmv = ReadingValue(Cell(cells, layout.level));
  channel.mer_db = ReadingValue(Cell(cells, layout.snr));
  // Every codeword that arrived with errors, and those the decoder could not
  // mend.
  const std::optional<std::uint64_t> corrected = CounterValue(Cell(cells, layout.corrected));
  channel.post_rs_errors = CounterValue(Cell(cells, layout.uncorrectable));
  // pre_rs_errors is the sum, set only when both counters read and the sum fits 64 bits: 10
  // corrected and 2 uncorrectable give 12.
  if (corrected && channel.post_rs_errors && *corrected <= kMaxCounter - *channel.post_rs_errors) {
    channel.pre_rs_errors = *corrected + *channel.post_rs_errors;
  }
  Settle(table, std::move(channel), layout);
}

void AddRow(ChannelTable<UpstreamChannel>& table, const HtmlRow& cells,
            const UpstreamLayout& layout) {
  auto channel = CommonFields<UpstreamChannel>(cells, layout, ChannelKind::kOfdma);
  channel.tx_dbmv = ReadingValue(Cell(cells, layout.level));
  Settle(table, std::move(channel), layout);
}

CellIndex FindColumn(const HtmlRow& header, std::string_view phrase) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string_view text = header[i];
    const std::size_t unit = text.find('(');
    // The unit is cut together with the space before it: "Power (dBmV)" gives "Power", and
    // "Channel Width(MHz)" gives "Channel Width". Only the first "(" counts, and the full text is
    // also tried, so a phrase that includes its unit still matches.
    if (unit != std::string_view::npos && unit > 0 && text.back() == ')') {
      text = text.substr(0, text[unit - 1] == ' ' ? unit - 1 : unit);
    }
    // The first matching column wins.
    if (SameWords(text, phrase) || SameWords(header[i], phrase)) return i;
  }
  return std::nullopt;
}

const HtmlTable* FindTableTitled(const HtmlPage& page, std::string_view title) {
  for (const HtmlTable& table : page.tables) {
    if (!table.rows.empty() && SameWords(table.rows[0][0], title)) return &table;
  }
  return nullptr;
}

const HtmlTable* FindTableById(const HtmlPage& page, std::string_view id) {
  for (const HtmlTable& table : page.tables) {
    // Ids compare exactly, case included.
    if (table.id == id) return &table;
  }
  return nullptr;
}

std::string_view ElementText(const HtmlPage& page, std::string_view id) {
  for (const HtmlElementText& element : page.element_texts) {
    if (element.id == id) return element.text;
  }
  // An empty view reads as no value in the cell parsers.
  return {};
}

std::vector<ChannelKey> ChannelKeys(const ChannelTable<DownstreamChannel>& table) {
  return KeysOf(table);
}
std::vector<ChannelKey> ChannelKeys(const ChannelTable<UpstreamChannel>& table) {
  return KeysOf(table);
}
