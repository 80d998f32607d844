/*
 * Encodes text for login requests in four styles: form bodies, encodeURI and encodeURIComponent
 * style, and JavaScript escape(). The form and URI encoders work byte by byte and write any byte
 * they do not keep as %XX through AppendPercent. JavaScriptEscape instead decodes UTF-8 code
 * points with NextCodePoint and writes %XX, %uXXXX or a surrogate pair of %uXXXX. The only shared
 * state is the constant hex digit table.
 */
#include "modem/logins/form_encoding.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAlphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void AppendPercent(std::string& text, unsigned char byte) {
  text += '%';
  // High nibble first, then low: byte 0xE9 gives "%E9".
  text += kHexDigits[byte >> 4];
  text += kHexDigits[byte & 15];
}

void AppendFormComponent(std::string& text, std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // A multibyte UTF-8 character is written one byte at a time, so "é" (C3 A9) becomes "%C3%A9".
    if (IsAlphanumeric(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
      text += c;
    } else if (c == ' ') {
      text += '+';
    } else {
      AppendPercent(text, byte);
    }
  }
}

// The code point of the UTF-8 sequence at |text[*i]|, moving |*i| past it;
// a byte that starts no valid sequence is taken alone as its own value.
std::uint32_t NextCodePoint(std::string_view text, std::size_t* i) {
  const auto lead = static_cast<unsigned char>(text[*i]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t minimum = 0;
  // The lead ranges leave out C0 and C1, which only start overlong two-byte forms, and F5 to FF,
  // which would go past U+10FFFF.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
    minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
    minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
    minimum = 0x10000;
  }
  // A sequence cut short by the end of the text falls through to the lead byte taken alone.
  if (length != 0 && *i + length <= text.size()) {
    std::size_t k = 1;
    for (; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[*i + k]);
      if ((next & 0xc0) != 0x80) break;
      code = code << 6 | (next & 0x3f);
    }
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    // For E2 82 AC, code goes 0x2, then 0x82, then 0x20AC; that is at least 0x800, so it is
    // returned and *i moves on by 3.
    if (k == length && code >= minimum && code <= 0x10ffff && !surrogate) {
      *i += length;
      return code;
    }
  }
  *i += 1;
  // The lead byte is at most 0xFF, so JavaScriptEscape writes it as %XX.
  return lead;
}

// |utf8| with letters, digits and the ASCII bytes of |kept| as they are,
// every other byte as %XX.
std::string PercentEncoded(std::string_view utf8, std::string_view kept) {
  std::string text;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsAlphanumeric(byte) || (byte < 0x80 && kept.find(c) != std::string_view::npos)) {
      text += c;
    } else {
      AppendPercent(text, byte);
    }
  }
  return text;
}

void AppendUnicodeEscape(std::string& text, std::uint32_t unit) {
  text += "%u";
  // Four hex digits, highest nibble first: 0x20AC gives "%u20AC".
  for (int shift = 12; shift >= 0; shift -= 4) text += kHexDigits[(unit >> shift) & 15];
}

}  // namespace

std::string FormValueEncoded(std::string_view value) {
  std::string text;
  AppendFormComponent(text, value);
  return text;
}

std::string FormUrlEncoded(
    const std::vector<std::pair<std::string_view, std::string_view>>& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
    // The '&' goes before every field but the first.
    if (!text.empty()) text += '&';
    AppendFormComponent(text, name);
    text += '=';
    AppendFormComponent(text, value);
  }
  return text;
}

std::string UriEncoded(std::string_view utf8) {
  return PercentEncoded(utf8, ";,/?:@&=+$-_.!~*'()#");
}

std::string UriComponentEncoded(std::string_view utf8) { return PercentEncoded(utf8, "-_.!~*'()"); }

std::string JavaScriptEscape(std::string_view utf8) {
  static constexpr std::string_view kKept = "@*_+-./";
  std::string text;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::uint32_t code = NextCodePoint(utf8, &i);
    // '+' is kept as it is here, while the form encoders write it as %2B.
    if (code < 0x80 && (IsAlphanumeric(static_cast<unsigned char>(code)) ||
                        kKept.find(static_cast<char>(code)) != std::string_view::npos)) {
      text += static_cast<char>(code);
    } else if (code <= 0xff) {
      AppendPercent(text, static_cast<unsigned char>(code));
    } else if (code <= 0xffff) {
      AppendUnicodeEscape(text, code);
    } else {
      // Above U+FFFF, the UTF-16 pair is written: for U+1F600, 0xF600 >> 10 gives 0xD83D and
      // 0xF600 & 0x3FF gives 0xDE00, so the output is "%uD83D%uDE00".
      AppendUnicodeEscape(text, 0xd800 + ((code - 0x10000) >> 10));
      AppendUnicodeEscape(text, 0xdc00 + ((code - 0x10000) & 0x3ff));
    }
  }
  return text;
}
