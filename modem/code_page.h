// The platform's single-byte text conversions and its decimal separator.
// Windows uses the active ANSI code page and the user's regional settings;
// elsewhere Windows-1252 and the LC_NUMERIC locale stand in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes bytes in the ANSI code page. Never fails: a byte the code page
// cannot map becomes the system's substitute; 00 becomes U+0000.
std::u16string AnsiToUtf16(const unsigned char* data, std::size_t size);

// The same into |out|, which has room for |size| units (no code page yields
// more units than bytes). Returns the number of units written.
std::size_t AnsiToUtf16Into(const unsigned char* data, std::size_t size, char16_t* out);

// Encodes text in the ANSI code page for number conversion. A character the
// code page cannot hold never becomes a digit, sign, point or space.
std::string Utf16ToAnsi(std::u16string_view text);

// The low byte of the user's decimal separator; '.' when it cannot be read or
// is longer than one character. Read once at start-up.
char ReadDecimalSeparator();
