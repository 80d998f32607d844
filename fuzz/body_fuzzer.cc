// A whole response body, as the modem (or anything posing as it) sends it,
// through the decoding and both page readers.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "modem/body_decoding.h"
#include "modem/readers.h"
#include "modem/types.h"

namespace {

bool IsLineBreakOrEnd(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\0'; }

void CheckReaders(const TextLines& lines, char decimal_separator) {
  Reading tx = -1;
  const bool upstream = ReadUpstream(lines, tx, decimal_separator);
  // A running sum that would leave the float range is refused, so an average
  // is always a number; without a cell the reading is 0.
  FUZZ_CHECK(std::isfinite(tx));
  if (!upstream) FUZZ_CHECK(tx == 0);

  Reading rx = -1;
  Reading mer = -1;
  ReadDownstream(lines, rx, mer, decimal_separator);
  FUZZ_CHECK(std::isfinite(rx));
  FUZZ_CHECK(std::isfinite(mer));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteBuffer body(data, data + size);
  TextLines lines{u"left over from the page before"};
  DecodeBody(body, lines);

  const std::u16string text = DecodeText(data, size);
  TextLines split;
  SplitLines(text, split);
  FUZZ_CHECK(split == lines);

  std::size_t characters = 0;
  for (const std::u16string_view line : lines) {
    for (char16_t c : line) FUZZ_CHECK(!IsLineBreakOrEnd(c));
    characters += line.size();
  }
  FUZZ_CHECK(characters <= text.size());

  for (const std::u16string_view line : lines) {
    const std::u16string prepared = PrepareLine(line);
    if (!prepared.empty()) {
      FUZZ_CHECK(prepared.front() > u' ');
      FUZZ_CHECK(prepared.back() > u' ');
    }
    for (char16_t c : prepared) FUZZ_CHECK(!(c >= u'A' && c <= u'Z'));
  }

  CheckReaders(lines, '.');
  CheckReaders(lines, ',');
  return 0;
}
