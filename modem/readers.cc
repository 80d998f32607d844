#include "modem/readers.h"

#include <cmath>

#include "modem/ascii_text.h"
#include "modem/code_page.h"
#include "modem/number_conversion.h"

namespace {

constexpr std::u16string_view kLevelRow = u"power level (dbmv)";
constexpr std::u16string_view kUpstreamEnd = u"t1 timeouts";
constexpr std::u16string_view kNextRow = u"<tr>";
constexpr std::u16string_view kDownstreamEnd = u"pre rs errors";
constexpr std::u16string_view kNotAvailable = u"n/a";
constexpr std::u16string_view kCell = u"<td>";
constexpr std::u16string_view kCellEnd = u"</";

// The cell text starts after the first four characters of the line, and has
// to be at least two characters long.
constexpr std::size_t kCellTextStart = 4;
constexpr std::size_t kMinCellTextLength = 2;

// The smallest magnitude that rounds to infinity as a float (round to nearest
// even): halfway between FLT_MAX = 2^128 - 2^104 and 2^128.
constexpr Extended kFloatOverflowThreshold = 0x1p128L - 0x1p103L;

// Whether the lower-cased |line| holds the lower-case |keyword|, without
// making the lower-cased copy.
bool Contains(std::u16string_view line, std::u16string_view keyword) {
  if (keyword.size() > line.size()) return false;
  const char16_t first = keyword[0];
  const std::size_t last_start = line.size() - keyword.size();
  for (std::size_t i = 0; i <= last_start; ++i) {
    if (ToLowerAscii(line[i]) != first) continue;
    std::size_t k = 1;
    while (k < keyword.size() && ToLowerAscii(line[i + k]) == keyword[k]) ++k;
    if (k == keyword.size()) return true;
  }
  return false;
}

// Rounds to 32 bits. An x87 build may keep a float in an 80-bit register,
// unrounded, for as long as it likes; a trip through memory always rounds.
Reading RoundToReading(Extended value) {
  volatile Reading rounded = static_cast<Reading>(value);
  return rounded;
}

// Closing a block: its reading becomes the average of the cells taken.
void Average(Reading& sum, std::int32_t count) {
  if (count > 0) sum = RoundToReading(static_cast<Extended>(sum) / count);
}

// TakeCell on a trimmed line of any case, into a buffer the caller reuses
// across lines.
bool TakeTrimmedCell(std::u16string_view trimmed, std::u16string& cell, Reading& sum,
                     std::int32_t& count, char decimal_separator) {
  Extended value;
  if (!CellNumber(trimmed, cell, decimal_separator, value)) return false;
  if (!AddToSum(sum, value)) return false;
  ++count;
  return true;
}

}  // namespace

bool CellNumber(std::u16string_view trimmed, std::u16string& cell, char decimal_separator,
                Extended& value) {
  const std::size_t cell_end = trimmed.find(kCellEnd);
  if (cell_end == std::u16string_view::npos || cell_end < kCellTextStart + kMinCellTextLength) {
    return false;
  }
  // Only the cell text is lower-cased.
  const std::u16string_view raw_cell = trimmed.substr(kCellTextStart, cell_end - kCellTextStart);
  cell.resize(raw_cell.size());
  for (std::size_t i = 0; i < raw_cell.size(); ++i) cell[i] = ToLowerAscii(raw_cell[i]);
  return TextToExtended(Utf16ToAnsi(cell), decimal_separator, value);
}

bool AddToSum(Reading& sum, Extended value) {
  // A sum that would leave the 32-bit range is refused, keeping the old one.
  const Extended new_sum = static_cast<Extended>(sum) + value;
  if (!(std::fabs(new_sum) < kFloatOverflowThreshold)) return false;
  sum = RoundToReading(new_sum);
  return true;
}

std::u16string PrepareLine(std::u16string_view line) {
  const std::u16string_view trimmed = Trim(line);
  std::u16string prepared(trimmed.size(), u'\0');
  for (std::size_t i = 0; i < trimmed.size(); ++i) prepared[i] = ToLowerAscii(trimmed[i]);
  return prepared;
}

bool TakeCell(std::u16string_view prepared, Reading& sum, std::int32_t& count,
              char decimal_separator) {
  std::u16string cell;
  return TakeTrimmedCell(prepared, cell, sum, count, decimal_separator);
}

bool ReadUpstream(const TextLines& lines, Reading& tx, char decimal_separator, CellCounts* counts) {
  enum class State { kSeeking, kCollecting };
  State state = State::kSeeking;
  tx = 0;
  std::int32_t count = 0;
  std::u16string cell;
  for (const std::u16string_view raw_line : lines) {
    const std::u16string_view line = Trim(raw_line);
    if (state == State::kSeeking) {
      if (Contains(line, kLevelRow)) state = State::kCollecting;
      continue;
    }
    if (Contains(line, kUpstreamEnd)) break;
    if (Contains(line, kNotAvailable)) continue;
    if (Contains(line, kCell)) TakeTrimmedCell(line, cell, tx, count, decimal_separator);
  }
  Average(tx, count);
  if (counts != nullptr) counts->tx = count;
  return count > 0;
}

bool ReadDownstream(const TextLines& lines, Reading& rx, Reading& mer, char decimal_separator,
                    CellCounts* counts) {
  enum class State { kSeeking, kLevels, kQuality, kDone };
  State state = State::kSeeking;
  rx = 0;
  mer = 0;
  std::int32_t count = 0;
  std::int32_t level_cells = 0;
  std::u16string cell;
  for (const std::u16string_view raw_line : lines) {
    const std::u16string_view line = Trim(raw_line);
    if (state == State::kSeeking) {
      if (Contains(line, kLevelRow)) state = State::kLevels;
    } else if (state == State::kLevels) {
      // A line holding "n/a" is not examined for "<tr>" either.
      if (Contains(line, kNotAvailable)) continue;
      if (Contains(line, kCell)) TakeTrimmedCell(line, cell, rx, count, decimal_separator);
      if (Contains(line, kNextRow)) {
        Average(rx, count);
        level_cells = count;
        count = 0;
        state = State::kQuality;
      }
    } else {
      if (Contains(line, kDownstreamEnd)) {
        Average(mer, count);
        state = State::kDone;
        break;
      }
      if (Contains(line, kNotAvailable)) continue;
      if (Contains(line, kCell)) TakeTrimmedCell(line, cell, mer, count, decimal_separator);
    }
  }
  // A page cut off inside a block still averages what that block took.
  if (state == State::kLevels) {
    Average(rx, count);
    level_cells = count;
  }
  if (state == State::kQuality) Average(mer, count);
  if (counts != nullptr) {
    counts->rx = level_cells;
    if (state == State::kQuality || state == State::kDone) counts->mer = count;
  }
  return count > 0;
}
