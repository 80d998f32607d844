#include "formats/utf8_scan.h"

namespace {

// The byte range a continuation byte must fall in; the first one after some
// lead bytes is narrower, which excludes overlong forms, surrogates and code
// points above U+10FFFF.
struct ByteRange {
  unsigned char low;
  unsigned char high;
};

// Length of the sequence |lead| starts (0: not a lead byte) and the range of
// its first continuation byte.
std::size_t SequenceLength(unsigned char lead, ByteRange& first) {
  first = {0x80, 0xBF};
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead == 0xE0) first = {0xA0, 0xBF};
  if (lead == 0xED) first = {0x80, 0x9F};
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead == 0xF0) first = {0x90, 0xBF};
  if (lead == 0xF4) first = {0x80, 0x8F};
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::size_t WellFormedLength(std::string_view text, std::size_t at, std::size_t& ill_formed) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  ByteRange range;
  const std::size_t length = SequenceLength(lead, range);
  std::size_t taken = 1;
  while (length > 0 && taken < length && at + taken < text.size()) {
    const unsigned char next = static_cast<unsigned char>(text[at + taken]);
    if (next < range.low || next > range.high) break;
    range = {0x80, 0xBF};
    ++taken;
  }
  if (length > 0 && taken == length) return length;
  ill_formed = taken;
  return 0;
}

unsigned char C1Control(std::string_view sequence) {
  if (sequence.size() != 2 || static_cast<unsigned char>(sequence[0]) != 0xC2) return 0;
  const unsigned char second = static_cast<unsigned char>(sequence[1]);
  return second <= 0x9F ? second : 0;
}
