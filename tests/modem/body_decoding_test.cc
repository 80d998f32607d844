/*
 * Tests body decoding. A UTF-16 mark selects UTF-16 in its byte order, a UTF-8 mark selects strict
 * UTF-8, and any other body is read byte by byte as cp1252. Text ends at the first NUL, lines end
 * at CR, LF or CR LF, and any invalid UTF-8 sequence leaves no lines at all. Decode runs each body
 * through DecodeBody and through DecodeText followed by SplitLines, and requires both to agree.
 */
#include "modem/body_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ByteBuffer Bytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

// DecodeBody's lines, checked against decoding the whole text first and
// splitting it afterwards.
TextLines Decode(const std::string& body) {
  // Both paths start from a list holding "stale", so each must replace the list rather than append
  // to it.
  const ByteBuffer bytes = Bytes(body);
  // Stale lines must never survive a decode.
  TextLines lines = {u"stale"};
  DecodeBody(bytes, lines);
  TextLines split_afterwards = {u"stale"};
  SplitLines(DecodeText(bytes.data(), bytes.size()), split_afterwards);
  EXPECT_EQ(lines, split_afterwards);
  return lines;
}

struct BodyCase {
  const char* name;
  std::string body;
  TextLines lines;
};

// A break ends a line, with no empty line after the last break; CR LF counts once but LF CR twice,
// and no other control byte breaks a line. Bytes 0x80 to 0x9F follow cp1252 where it defines them,
// e.g. 0x80 to U+20AC and 0x9F to U+0178. Where cp1252 leaves a byte undefined, it passes through
// as the same code point. A byte run shorter than a mark, or a broken mark, is plain text.
TEST(BodyDecodingTest, SplitsLinesOfAnAnsiBody) {
  const BodyCase cases[] = {
      {"empty body", "", {}},
      {"CR LF", "a\r\nb\r\n", {u"a", u"b"}},
      {"lone LF", "a\nb\n", {u"a", u"b"}},
      {"lone CR", "a\rb\r", {u"a", u"b"}},
      {"LF CR ends two lines", "a\n\rb\n\r", {u"a", u"", u"b", u""}},
      {"two breaks give an empty line", "a\r\n\r\nb", {u"a", u"", u"b"}},
      {"no final break", "a\nlast", {u"a", u"last"}},
      {"a lone break is one empty line", "\n", {u""}},
      {"CR CR LF", "a\r\r\nb", {u"a", u"", u"b"}},
      {"nothing is trimmed", " \t<td>1</td> \x01\n", {u" \t<td>1</td> \x01"}},
      {"NUL ends the text", std::string("a\nb\0c\nd", 7), {u"a", u"b"}},
      {"NUL right after a break", std::string("a\n\0b", 4), {u"a"}},
      {"NUL first", std::string("\0a\nb", 4), {}},
      {"other control bytes are no breaks",
       "\t\x01\x0B\x0C\x0E"
       "0123456789\r\nnext",
       {u"\t\x01\x0B\x0C\x0E"
        u"0123456789",
        u"next"}},
      {"breaks at every offset of a long run",
       "0123456789abcdefg\nh\r0123456\n\n",
       {u"0123456789abcdefg", u"h", u"0123456", u""}},
      {"cp1252 high bytes",
       "\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xE9\xFF",
       {u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00A0\u00E9\u00FF"}},
      {"UTF-8 without the mark is read byte by byte", "\xC3\xA9", {u"\u00C3\u00A9"}},
      {"FF alone is too short for a mark", "\xFF", {u"\u00FF"}},
      {"FE alone is too short for a mark", "\xFE", {u"\u00FE"}},
      {"EF BB is too short for a mark", "\xEF\xBB", {u"\u00EF\u00BB"}},
      {"a broken UTF-8 mark is text",
       "\xEF\xBB\x41",
       {u"\u00EF\u00BB"
        u"A"}},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.body), c.lines);
  }
}

// FF FE is tested first, so FF FE FF FE reads as little-endian with one unit, U+FEFF. An odd last
// byte is dropped, a mark with less than one whole unit after it gives no lines, a NUL unit ends
// the text, and surrogate units are kept unchecked.
TEST(BodyDecodingTest, DecodesUtf16ByItsMark) {
  const BodyCase cases[] = {
      {"little-endian",
       std::string("\xFF\xFE"
                   "a\0\n\0b\0",
                   8),
       {u"a", u"b"}},
      {"big-endian", std::string("\xFE\xFF\0a\0\r\0\n\0b", 10), {u"a", u"b"}},
      {"big-endian pairs are swapped", "\xFE\xFF\x20\xAC\x01\x02", {u"\u20AC\u0102"}},
      {"little-endian non-ASCII", "\xFF\xFE\xAC\x20\x02\x01", {u"\u20AC\u0102"}},
      {"odd last byte dropped",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       {u"a"}},
      {"mark only", "\xFF\xFE", {}},
      {"mark and one byte",
       "\xFF\xFE"
       "a",
       {}},
      {"surrogates are not validated",
       std::string("\xFF\xFE\x00\xD8"
                   "a\0",
                   6),
       {u"\xD800"
        u"a"}},
      {"NUL unit ends the text",
       std::string("\xFF\xFE"
                   "a\0\0\0b\0",
                   8),
       {u"a"}},
      {"FF FE wins over FE FF", std::string("\xFF\xFE\xFF\xFE", 4), {u"\uFEFF"}},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.body), c.lines);
  }
}

// Strict means that overlong forms, surrogates, code points above U+10FFFF, F5 and FF leads, and
// stray or missing continuation bytes all fail. An invalid byte empties the result even after the
// NUL that ends the text or deep in a long ASCII run. Four-byte sequences become surrogate pairs.
TEST(BodyDecodingTest, DecodesUtf8WithItsMarkStrictly) {
  const std::string mark = "\xEF\xBB\xBF";
  const BodyCase cases[] = {
      {"ASCII lines", "a\r\nb", {u"a", u"b"}},
      {"mark only", "", {}},
      {"two, three and four bytes",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {u"\u00E9\u20AC\xD83D\xDE00"}},
      {"smallest of each length",
       "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80",
       {u"\u0080\u0800\xD800\xDC00"}},
      {"boundaries",
       "\x7F\xDF\xBF\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       {u"\x7F\u07FF\uD7FF\uE000\uFFFF\xDBFF\xDFFF"}},
      {"long ASCII run then non-ASCII",
       "0123456789abcdef\xC3\xA9xyz",
       {u"0123456789abcdef\u00E9xyz"}},
      {"NUL ends the text", std::string("a\nb\0c", 5), {u"a", u"b"}},
      {"non-ASCII on several lines", "\xC3\xA9\r\n\xE2\x82\xAC\r\n", {u"\u00E9", u"\u20AC"}},
      // Any invalid sequence leaves no text at all.
      {"stray continuation byte", "good line\n\x80", {}},
      {"C0 overlong lead", "\xC0\x80", {}},
      {"C1 overlong lead", "\xC1\xBF", {}},
      {"three-byte overlong", "\xE0\x9F\xBF", {}},
      {"four-byte overlong", "\xF0\x8F\xBF\xBF", {}},
      {"high surrogate", "\xED\xA0\x80", {}},
      {"low surrogate", "\xED\xBF\xBF", {}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {}},
      {"F5 lead", "\xF5\x80\x80\x80", {}},
      {"FF byte", "\xFF", {}},
      {"truncated at the end", "ok\n\xE2\x82", {}},
      {"ASCII where a continuation belongs",
       "\xC3"
       "A",
       {}},
      {"missing third byte",
       "\xE2\x82"
       "A",
       {}},
      {"missing fourth byte",
       "\xF0\x9F\x98"
       "A",
       {}},
      {"invalid after a NUL", std::string("a\n\0", 3) + "\xC0", {}},
      {"invalid far into an ASCII run", std::string(1000, 'a') + "\xC3", {}},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every body is prefixed with the three-byte mark, so the "mark only" case is the empty body.
    EXPECT_EQ(Decode(mark + c.body), c.lines);
  }
}

// SplitLines replaces the list: new text leaves only its own lines, and empty text leaves none.
TEST(BodyDecodingTest, SplitLinesReplacesTheList) {
  TextLines lines = {u"old", u"lines"};
  SplitLines(u"new", lines);
  EXPECT_EQ(lines, TextLines({u"new"}));
  SplitLines(u"", lines);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
