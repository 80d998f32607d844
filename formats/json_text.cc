#include "formats/json_text.h"

#include <cstddef>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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

// Bytes at |at| that form a well-formed sequence (its length), or 0 with
// |ill_formed| set to how many bytes the replacement stands for.
std::size_t WellFormedLength(std::string_view text, std::size_t at, std::size_t& ill_formed) {
  ByteRange range;
  const std::size_t length = SequenceLength(static_cast<unsigned char>(text[at]), range);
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

void AppendEscapedControl(unsigned char byte, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\') {
        out += '\\';
        out += static_cast<char>(byte);
      } else if (byte < 0x20 || byte == 0x7F) {
        // DEL is legal in JSON but no more readable than the others.
        AppendEscapedControl(byte, out);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    std::size_t ill_formed = 0;
    const std::size_t length = WellFormedLength(text, at, ill_formed);
    if (length > 0) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      out += kReplacement;
      at += ill_formed;
    }
  }
  return out + "\"";
}
