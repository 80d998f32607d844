// Digests and encodings the logins need, from the platform's crypto library
// (OpenSSL on POSIX, the Windows crypto API on Windows), never by hand.
#pragma once

#include <string>
#include <string_view>

// The raw digest bytes: 16 for MD5, 32 for SHA-256. Keys and messages are
// taken as bytes (the logins pass UTF-8 text).
std::string HmacMd5(std::string_view key, std::string_view message);
std::string HmacSha256(std::string_view key, std::string_view message);
std::string Sha256(std::string_view bytes);

// Standard base64 with '=' padding and no line breaks.
std::string Base64(std::string_view bytes);

// |bytes| as hex digits, two per byte.
std::string HexText(std::string_view bytes, bool upper_case);
