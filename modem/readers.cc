#include "modem/readers.h"

#include <cmath>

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

bool Contains(std::u16string_view line, std::u16string_view keyword) {
  return line.find(keyword) != std::u16string_view::npos;
}

// PrepareLine into a buffer the caller reuses across lines.
void PrepareLineInto(std::u16string_view line, std::u16string& prepared) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && line[begin] <= u' ') ++begin;
  while (end > begin && line[end - 1] <= u' ') --end;
  const std::size_t length = end - begin;
  prepared.resize(length);
  const char16_t* in = line.data() + begin;
  char16_t* out = &prepared[0];
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = in[i];
    out[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
  }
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

}  // namespace

std::u16string PrepareLine(std::u16string_view line) {
  std::u16string prepared;
  PrepareLineInto(line, prepared);
  return prepared;
}

bool TakeCell(std::u16string_view prepared, Reading& sum, std::int32_t& count,
              char decimal_separator) {
  const std::size_t cell_end = prepared.find(kCellEnd);
  if (cell_end == std::u16string_view::npos || cell_end < kCellTextStart + kMinCellTextLength) {
    return false;
  }
  const std::string text = Utf16ToAnsi(prepared.substr(kCellTextStart, cell_end - kCellTextStart));
  Extended value;
  if (!TextToExtended(text, decimal_separator, value)) return false;

  // A sum that would leave the 32-bit range is refused, keeping the old one.
  const Extended new_sum = static_cast<Extended>(sum) + value;
  if (!(std::fabs(new_sum) < kFloatOverflowThreshold)) return false;
  sum = RoundToReading(new_sum);
  ++count;
  return true;
}

bool ReadUpstream(const TextLines& lines, Reading& tx, char decimal_separator) {
  enum class State { kSeeking, kCollecting };
  State state = State::kSeeking;
  tx = 0;
  std::int32_t count = 0;
  std::u16string line;
  for (const std::u16string& raw_line : lines) {
    PrepareLineInto(raw_line, line);
    if (state == State::kSeeking) {
      if (Contains(line, kLevelRow)) state = State::kCollecting;
      continue;
    }
    if (Contains(line, kUpstreamEnd)) break;
    if (Contains(line, kNotAvailable)) continue;
    if (Contains(line, kCell)) TakeCell(line, tx, count, decimal_separator);
  }
  Average(tx, count);
  return count > 0;
}

bool ReadDownstream(const TextLines& lines, Reading& rx, Reading& mer, char decimal_separator) {
  enum class State { kSeeking, kLevels, kQuality, kDone };
  State state = State::kSeeking;
  rx = 0;
  mer = 0;
  std::int32_t count = 0;
  std::u16string line;
  for (const std::u16string& raw_line : lines) {
    PrepareLineInto(raw_line, line);
    if (state == State::kSeeking) {
      if (Contains(line, kLevelRow)) state = State::kLevels;
    } else if (state == State::kLevels) {
      // A line holding "n/a" is not examined for "<tr>" either.
      if (Contains(line, kNotAvailable)) continue;
      if (Contains(line, kCell)) TakeCell(line, rx, count, decimal_separator);
      if (Contains(line, kNextRow)) {
        Average(rx, count);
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
      if (Contains(line, kCell)) TakeCell(line, mer, count, decimal_separator);
    }
  }
  // A page cut off inside a block still averages what that block took.
  if (state == State::kLevels) Average(rx, count);
  if (state == State::kQuality) Average(mer, count);
  return count > 0;
}
