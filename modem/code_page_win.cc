// The active ANSI code page and the user's decimal separator.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "modem/code_page.h"
#include "modem/wide_text_win.h"

namespace {

// Each system call takes int counts; inputs are converted in pieces well
// below that.
constexpr std::size_t kMaxPiece = std::size_t{1} << 28;

// The length of the first piece of |data|: at most kMaxPiece bytes, never
// ending between the two bytes of a double-byte character.
std::size_t PieceLength(const unsigned char* data, std::size_t size) {
  if (size <= kMaxPiece) return size;
  CPINFO info;
  if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize <= 1) return kMaxPiece;
  std::size_t end = 0;
  while (end < kMaxPiece) {
    const std::size_t next = end + (IsDBCSLeadByteEx(CP_ACP, data[end]) ? 2 : 1);
    if (next > kMaxPiece) break;
    end = next;
  }
  return end;
}

}  // namespace

std::size_t AnsiToUtf16Into(const unsigned char* data, std::size_t size, char16_t* out) {
  std::size_t written = 0;
  while (size > 0) {
    const std::size_t piece = PieceLength(data, size);
    const int piece_size = static_cast<int>(piece);
    // A piece never yields more units than it has bytes; a failed piece
    // yields none.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(data), piece_size,
                            reinterpret_cast<wchar_t*>(out + written), piece_size);
    if (length > 0) written += static_cast<std::size_t>(length);
    data += piece;
    size -= piece;
  }
  return written;
}

std::u16string AnsiToUtf16(const unsigned char* data, std::size_t size) {
  std::u16string text(size, u'\0');
  text.resize(AnsiToUtf16Into(data, size, text.data()));
  return text;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  if (text.empty()) return std::string();
  // Cell texts are short; anything past the int range is no number anyway.
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX / 4));
  const wchar_t* wide = AsWide(text).data();

  // Best-fit mapping would turn e.g. a fullwidth digit into an ASCII one, so
  // it is off and a character the code page lacks becomes '?'. A UTF-8 code
  // page accepts neither option, and needs neither: it never maps a non-ASCII
  // character to an ASCII byte.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* default_char = utf8 ? nullptr : "?";

  const int length =
      WideCharToMultiByte(CP_ACP, flags, wide, size, nullptr, 0, default_char, nullptr);
  if (length <= 0) return std::string();
  std::string ansi(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide, size, ansi.data(), length, default_char, nullptr);
  return ansi;
}

char ReadDecimalSeparator() {
  // LOCALE_SDECIMAL allows up to three characters plus the terminator.
  wchar_t separator[8] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                    static_cast<int>(sizeof(separator) / sizeof(separator[0])));
  // The length counts the terminator: exactly one character gives 2.
  if (length != 2) return '.';
  return static_cast<char>(separator[0] & 0xFF);
}
