#include "formats/json_text.h"

#include <cstddef>

#include "formats/utf8_scan.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

void AppendEscapedControl(unsigned char code_point, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out += kHex[code_point >> 4];
  out += kHex[code_point & 0xF];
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
    if (length == 0) {
      out += kReplacement;
      at += ill_formed;
      continue;
    }
    // Legal in JSON too, but a terminal showing the document may act on it.
    if (const unsigned char c1 = C1Control(text.substr(at, length))) {
      AppendEscapedControl(c1, out);
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}
