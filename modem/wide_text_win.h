// UTF-8 <-> UTF-16 for the Windows API, whose text is wchar_t (UTF-16).
#pragma once

#include <string>
#include <string_view>

// Invalid UTF-8 becomes U+FFFD; the conversion never fails.
std::wstring Utf8ToWide(std::string_view text);

// Unpaired surrogates become U+FFFD; the conversion never fails.
std::string WideToUtf8(std::wstring_view text);

// The same UTF-16 text in the other character type of the same width.
std::u16string WideToU16(std::wstring_view text);
std::wstring_view AsWide(std::u16string_view text);
