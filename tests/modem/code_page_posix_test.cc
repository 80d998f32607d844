#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <string>

#include "modem/code_page.h"

namespace {

TEST(CodePageTest, DecodesWindows1252AsWindowsDoes) {
  struct Case {
    unsigned char byte;
    char16_t character;
  } const cases[] = {
      {0x00, 0x0000}, {0x0A, 0x000A}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC},
      {0x81, 0x0081}, {0x82, 0x201A}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
      {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
      {0xE9, 0x00E9}, {0xFF, 0x00FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(AnsiToUtf16(&c.byte, 1), std::u16string(1, c.character));
  }
}

TEST(CodePageTest, EncodingRoundTripsEveryByte) {
  unsigned char all_bytes[256];
  for (int i = 0; i < 256; ++i) all_bytes[i] = static_cast<unsigned char>(i);
  const std::string encoded = Utf16ToAnsi(AnsiToUtf16(all_bytes, sizeof all_bytes));
  EXPECT_EQ(encoded, std::string(reinterpret_cast<const char*>(all_bytes), sizeof all_bytes));
}

TEST(CodePageTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(Utf16ToAnsi(u"4\uFF11.\u22125"), "4?.?5");          // fullwidth one, minus sign
  EXPECT_EQ(Utf16ToAnsi(u"\u0080\u0100\xD800\uFFFD"), "????");  // no byte holds these
}

// Runs the separator lookup under LC_ALL=|locale|, then restores the variable.
char SeparatorUnder(const char* locale) {
  const char* old = getenv("LC_ALL");
  const std::string saved = old ? old : "";
  setenv("LC_ALL", locale, 1);
  const char separator = ReadDecimalSeparator();
  if (old) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  return separator;
}

bool LocaleInstalled(const char* name) {
  locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  freelocale(locale);
  return true;
}

TEST(CodePageTest, DecimalSeparatorComesFromTheUserLocale) {
  EXPECT_EQ(SeparatorUnder("C"), '.');
  EXPECT_EQ(SeparatorUnder("no_such_locale"), '.');
  // The process-wide locale is left alone.
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(CodePageTest, DecimalSeparatorOfAnInstalledCommaLocale) {
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
    if (!LocaleInstalled(name)) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(SeparatorUnder(name), ',');
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    return;
  }
  GTEST_SKIP() << "no locale with a comma separator is installed";
}

TEST(CodePageTest, DecimalSeparatorBeyondAsciiGivesItsLowByte) {
  // Pashto writes U+066B ARABIC DECIMAL SEPARATOR; its low byte is 0x6B.
  if (!LocaleInstalled("ps_AF.UTF-8")) GTEST_SKIP() << "ps_AF.UTF-8 is not installed";
  EXPECT_EQ(SeparatorUnder("ps_AF.UTF-8"), '\x6B');
}

}  // namespace
