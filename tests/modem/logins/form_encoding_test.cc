/*
 * Checks four text encoders against fixed input and output pairs, running each table row through
 * the encoder and comparing the whole result. The encoders differ in which characters they keep,
 * how they write a space, and how they treat bytes above ASCII. The form and URI encoders
 * percent-encode each UTF-8 byte, while JavaScriptEscape decodes UTF-8 first.
 */
#include "modem/logins/form_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(FormUrlEncoded, EncodesEveryByteAFormMayNotCarry) {
  const struct {
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    const char* body;
  } cases[] = {
      {{{"username", "admin"}}, "username=admin"},
      {{{"username", "admin"}, {"password", "p&ss=w rd+%"}},
       "username=admin&password=p%26ss%3Dw+rd%2B%25"},
      {{{"a", "*-._~!'()/?#:@"}}, "a=*-._%7E%21%27%28%29%2F%3F%23%3A%40"},
      {{{"a", "\xc3\xa9\xe2\x82\xac"}}, "a=%C3%A9%E2%82%AC"},
      {{{"a", ""}, {"b c", "\r\n"}}, "a=&b+c=%0D%0A"},
      {{}, ""},
  };
  // Field names are encoded like values ("b c" becomes "b+c"). An empty value still writes "a=",
  // and no fields give an empty body. A space becomes "+", "~" is escaped, and hex digits are
  // upper case.
  for (const auto& c : cases) EXPECT_EQ(FormUrlEncoded(c.fields), c.body);
}

TEST(UriEncoded, KeepsWhatAUriMayHold) {
  EXPECT_EQ(UriEncoded("username=admin:password=a;b,c/d?e@f&g+h$i-j_k.l!m~n*o'p(q)r#s"),
            "username=admin:password=a;b,c/d?e@f&g+h$i-j_k.l!m~n*o'p(q)r#s");
  // Space becomes %20 here rather than "+", and "%" is always escaped, so an encoded input is
  // never taken as already encoded.
  EXPECT_EQ(UriEncoded("a b%c\"<>\\^`{|}"), "a%20b%25c%22%3C%3E%5C%5E%60%7B%7C%7D");
  EXPECT_EQ(UriEncoded("p\xc3\xa4\x7f"), "p%C3%A4%7F");
}

TEST(JavaScriptEscape, WritesWhatTheBrowserWould) {
  const struct {
    const char* utf8;
    const char* escaped;
  } cases[] = {
      {"abcXYZ019", "abcXYZ019"},
      {"@*_+-./", "@*_+-./"},
      {"p&s=w%d y", "p%26s%3Dw%25d%20y"},
      {"~!'()", "%7E%21%27%28%29"},
      {"\x7f\x01", "%7F%01"},
      // Latin-1 as %XX, beyond it %uXXXX per UTF-16 unit.
      {"\xc3\xa9", "%E9"},
      {"\xc3\xbf", "%FF"},
      {"\xc4\x80", "%u0100"},
      {"\xe2\x82\xac", "%u20AC"},
      {"\xf0\x9f\x98\x80", "%uD83D%uDE00"},
      // Bytes that are not UTF-8 count as Latin-1.
      {"\xff", "%FF"},
      {"\xc3(", "%C3%28"},
      {"\xe2\x82", "%E2%82"},
      {"\xed\xa0\x80", "%ED%A0%80"},
      {"", ""},
  };
  // "\xc3\xa9" decodes to U+00E9 and comes out as %E9. U+1F600 needs two UTF-16 units, hence two
  // %u groups. A cut-short sequence or an encoded surrogate falls back to one %XX per byte.
  for (const auto& c : cases) EXPECT_EQ(JavaScriptEscape(c.utf8), c.escaped) << c.utf8;
}

// The HNAP cookies go as the modems' pages write them.
TEST(UriComponentEncoded, KeepsOnlyWhatAComponentMayHold) {
  const struct {
    const char* value;
    const char* encoded;
  } cases[] = {
      {"Zx9/Ab3K", "Zx9%2FAb3K"},
      {"555581F47D9EFE5C42EBF14FA5827B08", "555581F47D9EFE5C42EBF14FA5827B08"},
      {"a+b c=d;e", "a%2Bb%20c%3Dd%3Be"},
      {"-_.!~*'()", "-_.!~*'()"},
      {"\xc3\xa9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Unlike UriEncoded, this escapes "/", "+", "=" and ";", while letters, digits and -_.!~*'()
    // stay.
    EXPECT_EQ(UriComponentEncoded(c.value), c.encoded);
  }
}

}  // namespace
