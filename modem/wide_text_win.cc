/*
 * Converts between UTF-8 and UTF-16 with the Windows API, each way in two calls: the first
 * measures the output and the second writes into a string of that size. The other two functions
 * only change the character type of UTF-16 text.
 */
#include "modem/wide_text_win.h"

#include <windows.h>

#include <algorithm>
#include <climits>

std::wstring Utf8ToWide(std::string_view text) {
  // The counts are int; text past that size is not something this program
  // ever hands to the system, so it is cut rather than wrapped.
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  if (size == 0) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  // A failed count gives empty text.
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string WideToUtf8(std::wstring_view text) {
  // Each UTF-16 unit gives at most 3 UTF-8 bytes (a surrogate pair of 2 units gives 4), so cutting
  // at INT_MAX / 3 units keeps the byte count within int.
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX / 3));
  if (size == 0) return std::string();
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

std::u16string WideToU16(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

std::wstring_view AsWide(std::u16string_view text) {
  // A view of the same memory, not a copy; it is valid only while |text|'s storage lives.
  return std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}
