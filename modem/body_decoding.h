// Turns a response body into lines: byte-order mark, decoding, line split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "modem/types.h"

// Decodes |size| bytes by their leading mark: FF FE UTF-16LE, FE FF UTF-16BE,
// EF BB BF strict UTF-8 (any invalid sequence gives empty text), else the
// ANSI code page.
std::u16string DecodeText(const unsigned char* data, std::size_t size);

// Replaces |lines| with the lines of |text|: CR LF, CR and LF each end one
// line; the first U+0000 ends the text.
void SplitLines(std::u16string_view text, TextLines& lines);

// DecodeText then SplitLines over the whole buffer.
void DecodeBody(const ByteBuffer& body, TextLines& lines);
