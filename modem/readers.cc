/*
 * Reads averaged levels from status pages given as lines. ReadUpstream and ReadDownstream are
 * small state machines: each waits for the power level row, then hands every "<td>" line to
 * TakeTrimmedCell. TakeTrimmedCell reads the number with CellNumber and adds it to a 32-bit
 * running sum, and AverageReadingSum closes each block. Keywords are found by Contains, which
 * lowers only the line's characters, so every keyword constant must be lower-case and lines are
 * only trimmed, never lowered. Each scan reuses one cell buffer across its lines.
 */
#include "modem/readers.h"

#include "modem/ascii_text.h"
#include "modem/code_page.h"
#include "modem/number_conversion.h"
#include "modem/reading_sum.h"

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
// With the text starting at index 4, "</" must sit at index 6 or later: "<td>-3</td>" holds a
// cell, "<td>5</td>" does not.
constexpr std::size_t kMinCellTextLength = 2;

// Whether the lower-cased |line| holds the lower-case |keyword|, without
// making the lower-cased copy.
bool Contains(std::u16string_view line, std::u16string_view keyword) {
  // This also keeps last_start from wrapping below zero. |keyword| must not be empty, because
  // keyword[0] is read.
  if (keyword.size() > line.size()) return false;
  const char16_t first = keyword[0];
  const std::size_t last_start = line.size() - keyword.size();
  // i runs up to last_start inclusive, so a keyword that ends the line is found: a 10-character
  // line and a 4-character keyword try starts 0 to 6.
  for (std::size_t i = 0; i <= last_start; ++i) {
    if (ToLowerAscii(line[i]) != first) continue;
    std::size_t k = 1;
    while (k < keyword.size() && ToLowerAscii(line[i + k]) == keyword[k]) ++k;
    if (k == keyword.size()) return true;
  }
  return false;
}

// TakeCell on a trimmed line of any case, into a buffer the caller reuses
// across lines.
bool TakeTrimmedCell(std::u16string_view trimmed, std::u16string& cell, Reading& sum,
                     std::int32_t& count, char decimal_separator) {
  Extended value;
  // A cell that fails conversion, or would push the sum out of float range, is neither added nor
  // counted, so |count| stays the number of summed cells.
  if (!CellNumber(trimmed, cell, decimal_separator, value)) return false;
  if (!AddToReadingSum(sum, value)) return false;
  ++count;
  return true;
}

}  // namespace

bool CellNumber(std::u16string_view trimmed, std::u16string& cell, char decimal_separator,
                Extended& value) {
  // The text is cut from index 4 whatever the first four characters are, so the line is taken to
  // open with the tag.
  const std::size_t cell_end = trimmed.find(kCellEnd);
  if (cell_end == std::u16string_view::npos || cell_end < kCellTextStart + kMinCellTextLength) {
    return false;
  }
  // Only the cell text is lower-cased.
  const std::u16string_view raw_cell = trimmed.substr(kCellTextStart, cell_end - kCellTextStart);
  // resize reuses the buffer's capacity from earlier lines.
  cell.resize(raw_cell.size());
  for (std::size_t i = 0; i < raw_cell.size(); ++i) cell[i] = ToLowerAscii(raw_cell[i]);
  return TextToExtended(Utf16ToAnsi(cell), decimal_separator, value);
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
  // Reset so that a page without the row reads 0 and returns false.
  tx = 0;
  std::int32_t count = 0;
  std::u16string cell;
  for (const std::u16string_view raw_line : lines) {
    const std::u16string_view line = Trim(raw_line);
    if (state == State::kSeeking) {
      // The row line itself yields no cell; collection begins on the next line.
      if (Contains(line, kLevelRow)) state = State::kCollecting;
      continue;
    }
    // The end marker is tested before "n/a", and an "n/a" line is skipped even if it holds "<td>".
    if (Contains(line, kUpstreamEnd)) break;
    if (Contains(line, kNotAvailable)) continue;
    if (Contains(line, kCell)) TakeTrimmedCell(line, cell, tx, count, decimal_separator);
  }
  AverageReadingSum(tx, count);
  if (counts != nullptr) counts->tx = count;
  return count > 0;
}

bool ReadDownstream(const TextLines& lines, Reading& rx, Reading& mer, char decimal_separator,
                    CellCounts* counts) {
  // Levels run from the power level row to the first "<tr>" line, and MER from there to "pre rs
  // errors". |count| is reset between the blocks, so the return value speaks only for the last
  // block reached.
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
      // The cell is taken before the "<tr>" test, so a line holding both adds to the levels before
      // the block closes.
      if (Contains(line, kCell)) TakeTrimmedCell(line, cell, rx, count, decimal_separator);
      if (Contains(line, kNextRow)) {
        AverageReadingSum(rx, count);
        level_cells = count;
        count = 0;
        state = State::kQuality;
      }
    } else {
      // Tested before "n/a", so the end line closes the block even if it holds "n/a".
      if (Contains(line, kDownstreamEnd)) {
        AverageReadingSum(mer, count);
        state = State::kDone;
        break;
      }
      if (Contains(line, kNotAvailable)) continue;
      if (Contains(line, kCell)) TakeTrimmedCell(line, cell, mer, count, decimal_separator);
    }
  }
  // A page cut off inside a block still averages what that block took.
  if (state == State::kLevels) {
    AverageReadingSum(rx, count);
    level_cells = count;
  }
  if (state == State::kQuality) AverageReadingSum(mer, count);
  if (counts != nullptr) {
    counts->rx = level_cells;
    // counts->rx is always written, and is 0 when the row was never found; counts->mer is written
    // only once the MER block was reached.
    if (state == State::kQuality || state == State::kDone) counts->mer = count;
  }
  return count > 0;
}
