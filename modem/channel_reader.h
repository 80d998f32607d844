// The two status pages channel by channel: every table row the probe knows,
// one value per column. The averages of readers.h stay as they are; this
// reader stands beside them and reads the same decoded lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modem/types.h"

// Well above the 32 downstream and 8 upstream channels DOCSIS 3.0 bonds; the
// columns past it are counted, not kept, so a hostile page of tens of
// thousands of cells costs no more memory than a real one.
constexpr std::size_t kMaxChannelsPerPage = 128;

// How a channel carries data: single-carrier QAM (DOCSIS 3.0) or a wide
// OFDM block downstream / OFDMA block upstream (DOCSIS 3.1).
enum class ChannelKind { kScQam, kOfdm, kOfdma };

// A value the page does not hold (N/A, ---, empty, not a number, a negative
// count, a count beyond 64 bits) is left empty, never 0.
struct DownstreamChannel {
  ChannelKind kind = ChannelKind::kScQam;
  std::optional<std::uint64_t> channel_id;
  std::optional<std::uint64_t> frequency_hz;
  // True when the cell starts with "Locked" (any case, "Locked (QAM256)"),
  // false for any other text.
  std::optional<bool> locked;
  // The cell's text in UTF-8.
  std::optional<std::string> modulation;
  // The cells of the level row and of the row after it: exactly the values
  // the averages of ReadDownstream are made of.
  std::optional<Reading> rx_dbmv;
  std::optional<Reading> mer_db;
  // Codewords corrected, and not corrected, since the modem started.
  std::optional<std::uint64_t> pre_rs_errors;
  std::optional<std::uint64_t> post_rs_errors;
};

struct UpstreamChannel {
  ChannelKind kind = ChannelKind::kScQam;
  std::optional<std::uint64_t> channel_id;
  std::optional<std::uint64_t> frequency_hz;
  // Only where the page has a lock status row.
  std::optional<bool> locked;
  std::optional<std::string> modulation;
  // A cell of the level row, as ReadUpstream takes it into its average.
  std::optional<Reading> tx_dbmv;
  // T1 to T4 timeouts since the modem started; [0] is T1.
  std::array<std::optional<std::uint64_t>, 4> timeouts;
};

// The one rule every reader (these pages, other families' pages, HNAP)
// follows for what is no channel at all, neither listed nor judged: an
// unused slot, with neither id nor frequency (0 counts as none), and, where
// the page gives frequencies, an empty tuner: not locked and without a
// frequency, whatever id its slot shows.
template <typename Channel>
bool IsNoChannel(const Channel& channel, bool page_gives_frequencies) {
  const bool has_id = channel.channel_id.value_or(0) != 0;
  const bool has_frequency = channel.frequency_hz.value_or(0) != 0;
  if (!has_id && !has_frequency) return true;
  return page_gives_frequencies && channel.locked == false && !has_frequency;
}

template <typename Channel>
struct ChannelTable {
  // In column order; as many as the widest row the reader knows has cells,
  // up to kMaxChannelsPerPage.
  std::vector<Channel> channels;
  // Columns of the widest known row past kMaxChannelsPerPage.
  std::size_t dropped_columns = 0;
  // Channels dropped as their key (id, frequency) repeats an earlier one's.
  std::size_t repeated_keys = 0;
};

// A row is found by its header cell, the first cell after "<tr>", holding a
// phrase in any case: "channel id", "frequency", "lock status",
// "modulation", "power level", "t1 timeouts" to "t4 timeouts" upstream, and
// "pre rs errors", "post rs errors" downstream, where the row that follows
// the level row is the MER row whatever its header (but for "pre rs errors",
// where the MER average ends too). The first row of each kind counts; a row
// runs to the next "<tr>". Column i of every row belongs to channel i; a cell
// without a value keeps its column. Counts are whole numbers ("12" or
// "12.0"), the frequency in Hz may carry the unit; readings go through the
// cell rule and number conversion of the averages (TakeCell), with the
// user's |decimal_separator| besides the point. Any other cell counts only
// with its closing tag: a body cut inside "<td>123456</td>" gives no 123.
//
// Where the page has an id or a frequency row, a channel is keyed by the
// two (0 and empty alike): a column with neither is an unused slot and,
// where the page has a frequency row, an unlocked column without a
// frequency an empty tuner, both left out; of
// channels with the same key only the first is kept (see repeated_keys).
ChannelTable<UpstreamChannel> ReadUpstreamChannels(const TextLines& lines, char decimal_separator);
ChannelTable<DownstreamChannel> ReadDownstreamChannels(const TextLines& lines,
                                                       char decimal_separator);
