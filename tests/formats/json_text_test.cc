#include "formats/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// U+FFFD as it appears in the output.
#define FFFD "\xEF\xBF\xBD"

struct JsonStringCase {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(JsonStringTest, EscapesAndRepairs) {
  const JsonStringCase cases[] = {
      {"plain", "Couldn't connect", "\"Couldn't connect\""},
      {"empty", "", "\"\""},
      {"quote and backslash", "Protocol \"ftp\\x\"", R"("Protocol \"ftp\\x\"")"},
      {"control characters", "a\nb\rc\td\x01\x1f\x7f",
       R"("a\u000ab\u000dc\u0009d\u0001\u001f\u007f")"},
      {"NUL inside", std::string("a\0b", 3), R"("a\u0000b")"},
      // C1 controls: legal in JSON, but a terminal showing the document may
      // take U+009B for the start of an escape sequence.
      {"C1 controls",
       "Q\xC2\x9B"
       "31m\xC2\x80\xC2\x85\xC2\x9F",
       R"("Q\u009b31m\u0080\u0085\u009f")"},
      {"the first character past C1", "\xC2\xA0\xC2\xA9", "\"\xC2\xA0\xC2\xA9\""},
      {"a raw C1 byte is no UTF-8",
       "\x9B"
       "31m",
       "\"" FFFD "31m\""},
      {"valid UTF-8 of every length", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
       "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\""},
      {"a Latin-1 umlaut",
       "Zeit\xFC"
       "berschreitung",
       "\"Zeit" FFFD "berschreitung\""},
      {"lone continuation bytes", "\x80\xBF", "\"" FFFD FFFD "\""},
      {"leads that never start a sequence", "\xC0\xC1\xF5\xFF", "\"" FFFD FFFD FFFD FFFD "\""},
      {"overlong slash", "\xC0\xAF", "\"" FFFD FFFD "\""},
      {"overlong three bytes", "\xE0\x80\x80", "\"" FFFD FFFD FFFD "\""},
      {"surrogate", "\xED\xA0\x80", "\"" FFFD FFFD FFFD "\""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"" FFFD FFFD FFFD FFFD "\""},
      // One replacement for the longest start of a sequence, then the byte
      // that broke it is read afresh.
      {"cut sequence then a quote", "\xE2\x82\"", "\"" FFFD "\\\"\""},
      {"cut four-byte sequence at the end", "ok\xF0\x9F\x98", "\"ok" FFFD "\""},
      {"lead followed by a lead", "\xC3\xC3\xA9", "\"" FFFD "\xC3\xA9\""},
  };
  for (const JsonStringCase& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.expected) << c.name;
  }
}

}  // namespace
