#include "modem/body_decoding.h"

#include <cstdint>
#include <cstring>

#include "modem/code_page.h"

namespace {

constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kEndOfText = u'\0';

constexpr unsigned char kUtf16LittleEndianMark[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BigEndianMark[] = {0xFE, 0xFF};
constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

bool StartsWith(const unsigned char* data, std::size_t size, const unsigned char* mark,
                std::size_t mark_size) {
  return size >= mark_size && std::memcmp(data, mark, mark_size) == 0;
}

bool IsBreak(char16_t unit) {
  // One compare rules out nearly every character.
  return unit <= kCarriageReturn &&
         (unit == kCarriageReturn || unit == kLineFeed || unit == kEndOfText);
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence starting at |data[0]| (a byte of 80 or more).
// Overlong forms, surrogate code points, code points above U+10FFFF and stray
// or missing continuation bytes fail, as the Windows conversion with
// MB_ERR_INVALID_CHARS does. Returns the sequence's length, or 0.
std::size_t DecodeUtf8Sequence(const unsigned char* data, std::size_t size,
                               std::uint32_t& code_point) {
  const unsigned char lead = data[0];
  std::size_t length;
  // The first continuation byte's range rules out overlong forms, surrogates
  // and code points past U+10FFFF.
  unsigned char first_min = 0x80;
  unsigned char first_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) first_min = 0xA0;
    if (lead == 0xED) first_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) first_min = 0x90;
    if (lead == 0xF4) first_max = 0x8F;
  } else {
    return 0;
  }
  if (size < length) return 0;
  if (data[1] < first_min || data[1] > first_max) return 0;
  code_point = (code_point << 6) | (data[1] & 0x3F);
  for (std::size_t k = 2; k < length; ++k) {
    if (!IsContinuation(data[k])) return 0;
    code_point = (code_point << 6) | (data[k] & 0x3F);
  }
  return length;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;

// The block tricks below find the first byte in the lowest bits.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "blocks assume little-endian order");

std::uint64_t LoadBlock(const unsigned char* data) {
  std::uint64_t block;
  std::memcpy(&block, data, sizeof block);
  return block;
}

bool HasNonAscii(const unsigned char* data) { return (LoadBlock(data) & kHighBits) != 0; }

// The high bit of each byte of |block| that is zero, and no other bit.
std::uint64_t ZeroBytes(std::uint64_t block) {
  return ~(((block & kLowBits) + kLowBits) | block | kLowBits);
}

// The high bit of each of eight bytes that is CR, LF or 00.
std::uint64_t BreakBytes(const unsigned char* data) {
  const std::uint64_t block = LoadBlock(data);
  return ZeroBytes(block) | ZeroBytes(block ^ (kEveryByte * '\n')) |
         ZeroBytes(block ^ (kEveryByte * '\r'));
}

// Strict UTF-8 to UTF-16 into |out|, which has room for |size| units (each
// byte yields at most one unit; four bytes yield two), setting |written| to
// the units written; false on the first invalid sequence.
bool DecodeUtf8(const unsigned char* data, std::size_t size, char16_t* out, std::size_t& written) {
  char16_t* const start = out;
  std::size_t i = 0;
  while (i < size) {
    // Most of a page is ASCII: take it eight bytes at a time.
    while (size - i >= 8 && !HasNonAscii(data + i)) {
      for (int k = 0; k < 8; ++k) out[k] = data[i + k];
      out += 8;
      i += 8;
    }
    if (i == size) break;
    if (data[i] < 0x80) {
      *out++ = data[i++];
      continue;
    }
    std::uint32_t code_point;
    const std::size_t length = DecodeUtf8Sequence(data + i, size - i, code_point);
    if (length == 0) return false;
    i += length;
    if (code_point >= 0x10000) {
      code_point -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (code_point >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(code_point);
    }
  }
  written = static_cast<std::size_t>(out - start);
  return true;
}

bool IsValidUtf8(const unsigned char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    while (size - i >= 8 && !HasNonAscii(data + i)) i += 8;
    if (i == size) break;
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    std::uint32_t code_point;
    const std::size_t length = DecodeUtf8Sequence(data + i, size - i, code_point);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The units of a body in one encoding. CR, LF and U+0000 are single units in
// every encoding here and never part of another character, so lines can be
// cut from the raw units and each decoded on its own, straight into the
// line list, with no copy of the whole text in between. A line never takes
// more units than it has raw units.

// Single bytes: the ANSI code page, and UTF-8 once it is known to be valid.
class ByteUnits {
 public:
  ByteUnits(const unsigned char* data, std::size_t size, bool utf8)
      : data_(data), size_(size), utf8_(utf8) {}
  std::size_t size() const { return size_; }
  char16_t at(std::size_t i) const { return data_[i]; }

  // The first CR, LF or 00 byte from |i| on, or size().
  std::size_t FindBreak(std::size_t i) const {
    // Eight bytes at a time; the lowest marked byte is the first break.
    for (; size_ - i >= 8; i += 8) {
      const std::uint64_t breaks = BreakBytes(data_ + i);
      if (breaks != 0) return i + static_cast<std::size_t>(__builtin_ctzll(breaks)) / 8;
    }
    while (i < size_ && !IsBreak(data_[i])) ++i;
    return i;
  }

  std::size_t DecodeInto(std::size_t begin, std::size_t end, char16_t* out) const {
    if (!utf8_) return AnsiToUtf16Into(data_ + begin, end - begin, out);
    std::size_t written = 0;
    DecodeUtf8(data_ + begin, end - begin, out, written);  // validated beforehand
    return written;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  bool utf8_;
};

// Byte pairs; an odd last byte belongs to no character.
class Utf16Units {
 public:
  Utf16Units(const unsigned char* data, std::size_t size, bool big_endian)
      : data_(data), size_(size / 2), high_(big_endian ? 0 : 1) {}
  std::size_t size() const { return size_; }
  char16_t at(std::size_t i) const {
    return static_cast<char16_t>((data_[2 * i + high_] << 8) | data_[2 * i + 1 - high_]);
  }
  std::size_t FindBreak(std::size_t i) const {
    while (i < size_ && !IsBreak(at(i))) ++i;
    return i;
  }
  std::size_t DecodeInto(std::size_t begin, std::size_t end, char16_t* out) const {
    for (std::size_t i = begin; i < end; ++i) out[i - begin] = at(i);
    return end - begin;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  int high_;
};

// Text already decoded.
class TextUnits {
 public:
  explicit TextUnits(std::u16string_view text) : text_(text) {}
  std::size_t size() const { return text_.size(); }
  char16_t at(std::size_t i) const { return text_[i]; }
  std::size_t FindBreak(std::size_t i) const {
    while (i < text_.size() && !IsBreak(text_[i])) ++i;
    return i;
  }
  std::size_t DecodeInto(std::size_t begin, std::size_t end, char16_t* out) const {
    return text_.copy(out, end - begin, begin);
  }

 private:
  std::u16string_view text_;
};

// Calls |take_line(begin, end)| for each line: stop at U+0000 or the end;
// a line runs to the next CR, LF or U+0000; then skip one CR, then one LF.
template <typename Units, typename TakeLine>
void ForEachLine(const Units& units, TakeLine take_line) {
  const std::size_t size = units.size();
  std::size_t i = 0;
  while (i < size && units.at(i) != kEndOfText) {
    const std::size_t end = units.FindBreak(i);
    take_line(i, end);
    i = end;
    if (i < size && units.at(i) == kCarriageReturn) ++i;
    if (i < size && units.at(i) == kLineFeed) ++i;
  }
}

template <typename Units>
void SplitUnits(const Units& units, TextLines& lines) {
  lines.clear();
  // The text takes no more units than the body has, and every line takes at
  // least one unit of it. Room for that much is reserved, not touched: the
  // memory a body does not reach is never paged in, and nothing is copied
  // while the list grows (counting the lines first would cost a second scan).
  lines.Reserve(units.size(), units.size());
  ForEachLine(units, [&units, &lines](std::size_t begin, std::size_t end) {
    lines.EndLine(units.DecodeInto(begin, end, lines.StartLine(end - begin)));
  });
}

// The whole of |units| as one text.
template <typename Units>
std::u16string DecodeAll(const Units& units) {
  std::u16string text(units.size(), u'\0');
  text.resize(units.DecodeInto(0, units.size(), &text[0]));
  return text;
}

}  // namespace

std::u16string DecodeText(const unsigned char* data, std::size_t size) {
  if (StartsWith(data, size, kUtf16LittleEndianMark, sizeof kUtf16LittleEndianMark)) {
    return DecodeAll(Utf16Units(data + 2, size - 2, /*big_endian=*/false));
  }
  if (StartsWith(data, size, kUtf16BigEndianMark, sizeof kUtf16BigEndianMark)) {
    return DecodeAll(Utf16Units(data + 2, size - 2, /*big_endian=*/true));
  }
  if (StartsWith(data, size, kUtf8Mark, sizeof kUtf8Mark)) {
    std::u16string text(size - 3, u'\0');
    std::size_t written = 0;
    if (!DecodeUtf8(data + 3, size - 3, &text[0], written)) return std::u16string();
    text.resize(written);
    return text;
  }
  return AnsiToUtf16(data, size);
}

void SplitLines(std::u16string_view text, TextLines& lines) { SplitUnits(TextUnits(text), lines); }

// The same lines as SplitLines(DecodeText(...)), decoded line by line.
void DecodeBody(const ByteBuffer& body, TextLines& lines) {
  const unsigned char* data = body.data();
  const std::size_t size = body.size();
  if (StartsWith(data, size, kUtf16LittleEndianMark, sizeof kUtf16LittleEndianMark)) {
    SplitUnits(Utf16Units(data + 2, size - 2, /*big_endian=*/false), lines);
  } else if (StartsWith(data, size, kUtf16BigEndianMark, sizeof kUtf16BigEndianMark)) {
    SplitUnits(Utf16Units(data + 2, size - 2, /*big_endian=*/true), lines);
  } else if (StartsWith(data, size, kUtf8Mark, sizeof kUtf8Mark)) {
    // One invalid sequence anywhere, even past a NUL, leaves no text at all.
    if (IsValidUtf8(data + 3, size - 3)) {
      SplitUnits(ByteUnits(data + 3, size - 3, /*utf8=*/true), lines);
    } else {
      lines.clear();
    }
  } else {
    SplitUnits(ByteUnits(data, size, /*utf8=*/false), lines);
  }
}
