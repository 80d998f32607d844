// The two status page readers: line-driven state machines over TextLines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "modem/types.h"

// How many cells each reading averaged, told to the user; the readers set
// only the counts of their own readings.
struct CellCounts {
  std::int32_t tx = 0;
  std::int32_t rx = 0;
  std::int32_t mer = 0;
};

// Upstream page: average of the numeric cells of the transmit level row.
// True when at least one cell was taken.
bool ReadUpstream(const TextLines& lines, Reading& tx, char decimal_separator,
                  CellCounts* counts = nullptr);

// Downstream page: average receive level and the average MER of the row that
// follows. True when the block being collected when the scan ended took a cell.
bool ReadDownstream(const TextLines& lines, Reading& rx, Reading& mer, char decimal_separator,
                    CellCounts* counts = nullptr);

// Lower-cases A-Z and trims code points 0 to 32 from both ends.
std::u16string PrepareLine(std::u16string_view line);

// The cell rule, shared by the averages and the channel reader: on a trimmed
// line holding "<td>" (in any case), the cell text runs from the line's
// fifth character to its first "</"; a line without "</", or with fewer than
// two characters before it, holds no cell. The text, lower-cased into
// |buffer|, is read by the number conversion into |value|.
bool CellNumber(std::u16string_view trimmed, std::u16string& buffer, char decimal_separator,
                Extended& value);

// The cell rule on a prepared line holding "<td>": adds the cell's number to
// the 32-bit running |sum| and counts it; false when the line yields nothing.
bool TakeCell(std::u16string_view prepared, Reading& sum, std::int32_t& count,
              char decimal_separator);
