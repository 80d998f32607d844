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

// Encodes text in the ANSI code page for number conversion. A character the
// code page cannot hold never becomes a digit, sign, point or space.
std::string Utf16ToAnsi(std::u16string_view text);

// The low byte of the user's decimal separator; '.' when it cannot be read or
// is longer than one character. Read once at start-up.
char ReadDecimalSeparator();
