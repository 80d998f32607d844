// Windows-1252 stands in for the ANSI code page, and the LC_NUMERIC locale
// for the user's regional settings.
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "modem/code_page.h"

namespace {

// Characters of bytes 80-9F. The five bytes Windows-1252 leaves undefined
// (81 8D 8F 90 9D) map to the control characters of the same value, as the
// Windows conversion does.
constexpr char16_t kHighControlBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

struct AnsiTable {
  char16_t to_utf16[256];
  constexpr AnsiTable() : to_utf16() {
    for (int byte = 0; byte < 256; ++byte) {
      to_utf16[byte] = (byte >= 0x80 && byte < 0xA0) ? kHighControlBlock[byte - 0x80]
                                                     : static_cast<char16_t>(byte);
    }
  }
};

constexpr AnsiTable kAnsi;

char CharacterToAnsi(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighControlBlock[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Code point of |text| when it is exactly one UTF-8 character, else -1.
long SingleUtf8CodePoint(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const std::size_t length = std::strlen(text);
  int trail;
  long code_point;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    trail = 1;
    code_point = p[0] & 0x1F;
  } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    trail = 2;
    code_point = p[0] & 0x0F;
  } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    trail = 3;
    code_point = p[0] & 0x07;
  } else {
    return -1;
  }
  if (length != static_cast<std::size_t>(trail) + 1) return -1;
  for (int i = 1; i <= trail; ++i) {
    if ((p[i] & 0xC0) != 0x80) return -1;
    code_point = (code_point << 6) | (p[i] & 0x3F);
  }
  return code_point;
}

// Owns a locale object from newlocale.
class ScopedLocale {
 public:
  explicit ScopedLocale(locale_t locale) : locale_(locale) {}
  ~ScopedLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

}  // namespace

std::size_t AnsiToUtf16Into(const unsigned char* data, std::size_t size, char16_t* out) {
  for (std::size_t i = 0; i < size; ++i) out[i] = kAnsi.to_utf16[data[i]];
  return size;
}

std::u16string AnsiToUtf16(const unsigned char* data, std::size_t size) {
  std::u16string text(size, u'\0');
  AnsiToUtf16Into(data, size, text.data());
  return text;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = CharacterToAnsi(text[i]);
  return bytes;
}

char ReadDecimalSeparator() {
  // A private locale object, so the process-wide locale stays "C".
  ScopedLocale user_numeric(newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0)));
  if (user_numeric.get() == static_cast<locale_t>(0)) return '.';
  const char* separator = nl_langinfo_l(RADIXCHAR, user_numeric.get());
  if (separator == nullptr || separator[0] == '\0') return '.';
  if (separator[1] == '\0') return separator[0];
  // Windows compares only the low byte of a wider separator.
  const long code_point = SingleUtf8CodePoint(separator);
  if (code_point < 0) return '.';
  return static_cast<char>(code_point & 0xFF);
}
