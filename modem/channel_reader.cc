#include "modem/channel_reader.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "modem/ascii_text.h"
#include "modem/readers.h"
#include "modem/reading_sum.h"

namespace {

constexpr std::size_t kNotFound = std::u16string_view::npos;
constexpr std::u16string_view kDataCell = u"<td>";
constexpr std::u16string_view kCellEnd = u"</";
constexpr std::u16string_view kHertz = u"hz";

// Room for the channels of a DOCSIS 3.0 modem from the start.
constexpr std::size_t kTypicalChannels = 32;

// No modulation is written longer; a longer cell is not copied.
constexpr std::size_t kMaxModulationLength = 32;

enum class Row : unsigned {
  kUnknown,
  kChannelId,
  kFrequency,
  kLockStatus,
  kModulation,
  kLevel,
  kQuality,  // the MER row, after the downstream level row
  kPreRsErrors,
  kPostRsErrors,
  kT1Timeouts,
  kT2Timeouts,
  kT3Timeouts,
  kT4Timeouts,
};

struct RowHeader {
  std::u16string_view phrase;
  Row row;
};

constexpr RowHeader kUpstreamHeaders[] = {
    {u"channel id", Row::kChannelId},   {u"frequency", Row::kFrequency},
    {u"lock status", Row::kLockStatus}, {u"modulation", Row::kModulation},
    {u"power level", Row::kLevel},      {u"t1 timeouts", Row::kT1Timeouts},
    {u"t2 timeouts", Row::kT2Timeouts}, {u"t3 timeouts", Row::kT3Timeouts},
    {u"t4 timeouts", Row::kT4Timeouts},
};

constexpr RowHeader kDownstreamHeaders[] = {
    {u"channel id", Row::kChannelId},        {u"frequency", Row::kFrequency},
    {u"lock status", Row::kLockStatus},      {u"modulation", Row::kModulation},
    {u"power level", Row::kLevel},           {u"pre rs errors", Row::kPreRsErrors},
    {u"post rs errors", Row::kPostRsErrors},
};

// Whether |text| holds the lower-case |phrase| in any case.
bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view phrase) {
  return std::search(text.begin(), text.end(), phrase.begin(), phrase.end(),
                     [](char16_t a, char16_t b) { return ToLowerAscii(a) == b; }) != text.end();
}

bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view phrase) {
  return text.size() == phrase.size() && ContainsIgnoringCase(text, phrase);
}

// Whether |c| is the ASCII letter |lower| in either case: c | 0x20 folds
// exactly the one upper-case letter onto it.
bool IsLetter(char16_t c, char16_t lower) { return (c | 0x20) == lower; }

// What a line holds that the reader needs: where it opens a row, its first
// cell and its first closing tag, and whether it holds "n/a" in any case (the
// mark of a cell the averages skip, and of a line they do not take for a
// row). One pass over the line, as every line of the page goes through here.
struct LineTags {
  std::size_t row = kNotFound;       // "<tr>" or "<tr ...>"
  std::size_t cell = kNotFound;      // "<td>", "<th>", or either with attributes
  bool data_cell = false;            // the cell is a <td>
  bool plain_data_cell = false;      // ... written "<td>"
  bool not_available = false;        // "n/a"
  std::size_t cell_end = kNotFound;  // the first "</"
};

LineTags FindTags(std::u16string_view line) {
  LineTags tags;
  const std::size_t size = line.size();
  for (std::size_t i = 0; i < size; ++i) {
    if (line[i] == u'/') {
      if (i > 0 && i + 1 < size && IsLetter(line[i - 1], u'n') && IsLetter(line[i + 1], u'a')) {
        tags.not_available = true;
      }
      if (i > 0 && line[i - 1] == u'<' && tags.cell_end == kNotFound) tags.cell_end = i - 1;
      continue;
    }
    if (line[i] != u'<' || i + 3 >= size || !IsLetter(line[i + 1], u't')) continue;
    const char16_t name = line[i + 2];
    const char16_t after = line[i + 3];
    if (after != u'>' && after != u' ') continue;
    if (IsLetter(name, u'r') && tags.row == kNotFound) {
      tags.row = i;
    } else if ((IsLetter(name, u'd') || IsLetter(name, u'h')) && tags.cell == kNotFound) {
      tags.cell = i;
      tags.data_cell = IsLetter(name, u'd');
      tags.plain_data_cell = tags.data_cell && after == u'>';
    }
  }
  return tags;
}

// The text of the line's cell: after its tag up to its closing tag, blanks
// trimmed. A cell cut off before its closing tag (a body that ended there)
// has none: "<td>123" may be the start of 123456.
std::optional<std::u16string_view> CellText(std::u16string_view line, const LineTags& tags) {
  const std::size_t open_end = tags.plain_data_cell ? tags.cell + 3 : line.find(u'>', tags.cell);
  if (open_end == kNotFound) return std::nullopt;
  const std::size_t begin = open_end + 1;
  const std::size_t end = tags.cell_end != kNotFound && tags.cell_end >= begin
                              ? tags.cell_end
                              : line.find(kCellEnd, begin);
  if (end == kNotFound) return std::nullopt;
  return Trim(line.substr(begin, end - begin));
}

// "---" or nothing at all stands for no value.
bool IsPlaceholder(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'-'; });
}

// A count as the modem writes it: digits, and maybe a separator and zeros
// ("12.0"), then |unit| in any case with or without a space. Nothing for
// anything else: a sign, an exponent, a fraction, more than 64 bits.
std::optional<std::uint64_t> WholeNumber(std::u16string_view text, char decimal_separator,
                                         std::u16string_view unit = {}) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const auto separator = static_cast<char16_t>(static_cast<unsigned char>(decimal_separator));
  std::size_t i = 0;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const unsigned digit = text[i] - u'0';
    if (value > kMax / 10 || (value == kMax / 10 && digit > kMax % 10)) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  if (i < text.size() && (text[i] == u'.' || text[i] == separator)) {
    for (++i; i < text.size() && text[i] == u'0'; ++i) {
    }
  }
  std::u16string_view rest = Trim(text.substr(i));
  if (!unit.empty() && EqualsIgnoringCase(rest, unit)) rest = {};
  if (!rest.empty()) return std::nullopt;
  return value;
}

// "Locked", "LOCKED", "Locked (QAM256)": locked. Anything else is not.
std::optional<bool> LockOf(std::u16string_view text) {
  constexpr std::u16string_view kLocked = u"locked";
  if (IsPlaceholder(text)) return std::nullopt;
  return EqualsIgnoringCase(text.substr(0, kLocked.size()), kLocked);
}

std::string ToUtf8(std::u16string_view text) {
  std::string utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    const bool high_surrogate = c >= 0xD800 && c <= 0xDBFF;
    if (high_surrogate && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
      continue;
    }
    const int trail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
    utf8 += static_cast<char>(kLead[trail] | (c >> (6 * trail)));
    for (int k = trail - 1; k >= 0; --k) utf8 += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
  }
  return utf8;
}

std::optional<std::string> ModulationOf(std::u16string_view text) {
  if (IsPlaceholder(text) || text.size() > kMaxModulationLength) return std::nullopt;
  return ToUtf8(text);
}

// Reads the cells of one page; keeps a buffer from cell to cell.
class CellReader {
 public:
  explicit CellReader(char decimal_separator) : decimal_separator_(decimal_separator) {}

  // The value the averages take from this cell line, by their own cell
  // rule; nothing where they skip it. The caller has ruled out "n/a".
  std::optional<Reading> ReadingOf(std::u16string_view line, const LineTags& tags) {
    // The averages take any line holding "<td>".
    if (!tags.plain_data_cell && !ContainsIgnoringCase(line, kDataCell)) return std::nullopt;
    Extended number = 0;
    if (!CellNumber(Trim(line), buffer_, decimal_separator_, number)) return std::nullopt;
    Reading value = 0;
    if (!AddToReadingSum(value, number)) return std::nullopt;
    return value;
  }

  std::optional<std::uint64_t> CountOf(std::u16string_view text) const {
    return WholeNumber(text, decimal_separator_);
  }

  std::optional<std::uint64_t> FrequencyOf(std::u16string_view text) const {
    return WholeNumber(text, decimal_separator_, kHertz);
  }

 private:
  char decimal_separator_;
  std::u16string buffer_;
};

// Stores a cell of a row both pages have; false for any other row.
template <typename Channel>
bool StoreCommonCell(Channel& channel, Row row, std::u16string_view text,
                     const CellReader& reader) {
  switch (row) {
    case Row::kChannelId:
      channel.channel_id = reader.CountOf(text);
      return true;
    case Row::kFrequency:
      channel.frequency_hz = reader.FrequencyOf(text);
      return true;
    case Row::kLockStatus:
      channel.locked = LockOf(text);
      return true;
    case Row::kModulation:
      channel.modulation = ModulationOf(text);
      return true;
    default:
      return false;
  }
}

// Keeps the channels of a table whose rows name them (an id or a frequency
// row), but those IsNoChannel leaves out. The first channel of each key
// (id, frequency) stands; the repeats are dropped and counted, so no report
// holds one key twice.
template <typename Channel>
void KeepChannels(ChannelTable<Channel>& table, bool has_frequencies) {
  const auto number = [](const std::optional<std::uint64_t>& value) { return value.value_or(0); };
  std::vector<Channel> kept;
  kept.reserve(table.channels.size());
  for (Channel& channel : table.channels) {
    if (IsNoChannel(channel, has_frequencies)) continue;
    const std::uint64_t id = number(channel.channel_id);
    const std::uint64_t frequency = number(channel.frequency_hz);
    const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const Channel& earlier) {
      return number(earlier.channel_id) == id && number(earlier.frequency_hz) == frequency;
    });
    if (repeated) {
      ++table.repeated_keys;
      continue;
    }
    kept.push_back(std::move(channel));
  }
  table.channels = std::move(kept);
}

// Follows the rows of the page's table line by line and hands every cell of
// a known row to |store_cell| with its channel. Rows run from one "<tr>" to
// the next (a line holding "n/a" opens none, as for the averages), so a
// missing "</tr>" costs nothing.
template <typename Channel, std::size_t kHeaderCount, typename StoreCell>
ChannelTable<Channel> ReadTable(const TextLines& lines, const RowHeader (&headers)[kHeaderCount],
                                bool quality_row_follows_level, StoreCell store_cell) {
  ChannelTable<Channel> table;
  table.channels.reserve(kTypicalChannels);
  bool in_row = false;
  bool has_header = false;
  Row row = Row::kUnknown;
  Row previous_row = Row::kUnknown;  // of the last row with a header
  unsigned rows_read = 0;            // a bit per Row
  std::size_t column = 0;
  std::size_t widest = 0;

  const auto start_row = [&] {
    in_row = true;
    has_header = false;
    row = Row::kUnknown;
    column = 0;
  };
  const auto take_header = [&](std::u16string_view line) {
    has_header = true;
    Row kind = Row::kUnknown;
    for (const RowHeader& header : headers) {
      if (ContainsIgnoringCase(line, header.phrase)) {
        kind = header.row;
        break;
      }
    }
    // The averages end the MER block at "pre rs errors"; whatever else
    // follows the level row is the MER row.
    if (quality_row_follows_level && previous_row == Row::kLevel && kind != Row::kPreRsErrors) {
      kind = Row::kQuality;
    }
    const unsigned bit = 1u << static_cast<unsigned>(kind);
    if (kind != Row::kUnknown && (rows_read & bit) != 0) kind = Row::kUnknown;
    rows_read |= bit;
    row = previous_row = kind;
  };
  const auto take_cell = [&](std::u16string_view line, const LineTags& tags) {
    if (column < kMaxChannelsPerPage) {
      if (table.channels.size() <= column) table.channels.resize(column + 1);
      if (!tags.not_available) store_cell(table.channels[column], row, line, tags);
    }
    ++column;
    widest = std::max(widest, column);
  };

  for (const std::u16string_view line : lines) {
    const LineTags tags = FindTags(line);
    if (tags.row == kNotFound && tags.cell == kNotFound) continue;
    const bool opens_row = tags.row != kNotFound && !tags.not_available;
    // Tags on one line count in the order they stand.
    const bool row_first = opens_row && tags.row < tags.cell;
    if (row_first) start_row();
    if (tags.cell != kNotFound && in_row) {
      if (!has_header) {
        take_header(line);
      } else if (tags.data_cell && row != Row::kUnknown) {
        take_cell(line, tags);
      }
    }
    if (opens_row && !row_first) start_row();
  }

  if (widest > kMaxChannelsPerPage) table.dropped_columns = widest - kMaxChannelsPerPage;
  const auto has_row = [&](Row kind) {
    return (rows_read & (1u << static_cast<unsigned>(kind))) != 0;
  };
  if (has_row(Row::kChannelId) || has_row(Row::kFrequency)) {
    KeepChannels(table, has_row(Row::kFrequency));
  }
  return table;
}

}  // namespace

ChannelTable<UpstreamChannel> ReadUpstreamChannels(const TextLines& lines, char decimal_separator) {
  CellReader reader(decimal_separator);
  return ReadTable<UpstreamChannel>(
      lines, kUpstreamHeaders, false,
      [&](UpstreamChannel& channel, Row row, std::u16string_view line, const LineTags& tags) {
        if (row == Row::kLevel) {
          channel.tx_dbmv = reader.ReadingOf(line, tags);
          return;
        }
        const std::optional<std::u16string_view> cell = CellText(line, tags);
        if (!cell) return;
        const std::u16string_view text = *cell;
        if (StoreCommonCell(channel, row, text, reader)) return;
        if (row >= Row::kT1Timeouts && row <= Row::kT4Timeouts) {
          const auto t = static_cast<unsigned>(row) - static_cast<unsigned>(Row::kT1Timeouts);
          channel.timeouts[t] = reader.CountOf(text);
        }
      });
}

ChannelTable<DownstreamChannel> ReadDownstreamChannels(const TextLines& lines,
                                                       char decimal_separator) {
  CellReader reader(decimal_separator);
  return ReadTable<DownstreamChannel>(
      lines, kDownstreamHeaders, true,
      [&](DownstreamChannel& channel, Row row, std::u16string_view line, const LineTags& tags) {
        if (row == Row::kLevel || row == Row::kQuality) {
          (row == Row::kLevel ? channel.rx_dbmv : channel.mer_db) = reader.ReadingOf(line, tags);
          return;
        }
        const std::optional<std::u16string_view> cell = CellText(line, tags);
        if (!cell) return;
        const std::u16string_view text = *cell;
        if (StoreCommonCell(channel, row, text, reader)) return;
        if (row == Row::kPreRsErrors) channel.pre_rs_errors = reader.CountOf(text);
        if (row == Row::kPostRsErrors) channel.post_rs_errors = reader.CountOf(text);
      });
}
