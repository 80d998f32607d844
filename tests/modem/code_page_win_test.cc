// The ANSI code page conversions and the regional decimal separator.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "modem/code_page.h"

namespace {

TEST(CodePageWinTest, DecodesEveryByteAndKeepsZeros) {
  const unsigned char bytes[] = {'<', 't', 'd', '>', '4', '1', '.', '5', 0, 'x'};
  EXPECT_EQ(AnsiToUtf16(bytes, sizeof(bytes)), std::u16string(u"<td>41.5\0x", 10));
  EXPECT_EQ(AnsiToUtf16(bytes, 0), u"");
  if (GetACP() == 1252) {
    const unsigned char high[] = {0x80, 0xE4, 0xA0};
    EXPECT_EQ(AnsiToUtf16(high, sizeof(high)), u"\u20AC\u00E4\u00A0");
  }
}

TEST(CodePageWinTest, NoCharacterBecomesPartOfANumber) {
  // Look-alikes of digits, signs, points and spaces that a best-fit mapping
  // would turn into their ASCII models.
  const char16_t look_alikes[] = {
      u'\uFF11', u'\uFF10', u'\u0661', u'\u00B2', u'\u2080', u'\u2460',  // digits
      u'\uFF0B', u'\uFF0D', u'\u2212', u'\u2013', u'\u00AD',             // signs
      u'\uFF0E', u'\u2024', u'\u00B7', u'\u3002',                        // points
      u'\u00A0', u'\u2002', u'\u2009', u'\u3000', u'\u202F',             // spaces
  };
  for (char16_t look_alike : look_alikes) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<int>(look_alike));
    const std::string ansi = Utf16ToAnsi(std::u16string(u"4") + look_alike + u"5");
    ASSERT_GE(ansi.size(), 3u);
    EXPECT_EQ(ansi.front(), '4');
    EXPECT_EQ(ansi.back(), '5');
    const std::string middle = ansi.substr(1, ansi.size() - 2);
    EXPECT_EQ(middle.find_first_of("0123456789+-. "), std::string::npos) << middle;
  }
  EXPECT_EQ(Utf16ToAnsi(u" -41.5e2 "), " -41.5e2 ");
  EXPECT_EQ(Utf16ToAnsi(std::u16string(u"1\0"
                                       "2",
                                       3)),
            std::string("1\0"
                        "2",
                        3));
  EXPECT_EQ(Utf16ToAnsi(u""), "");
}

// Sets the user's decimal separator for one test and puts the old one back.
class DecimalSeparatorSetting {
 public:
  DecimalSeparatorSetting() {
    saved_length_ = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, 8);
  }
  ~DecimalSeparatorSetting() {
    if (saved_length_ > 0) SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_);
  }
  bool Set(const wchar_t* separator) {
    return SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) != 0;
  }

 private:
  wchar_t saved_[8] = {};
  int saved_length_ = 0;
};

TEST(CodePageWinTest, DecimalSeparatorIsOneCharactersLowByte) {
  DecimalSeparatorSetting setting;
  const struct {
    const wchar_t* separator;
    char expected;
  } cases[] = {
      {L".", '.'},
      {L",", ','},
      {L"\u066B", '\x6B'},  // Arabic decimal separator: only its low byte counts
      {L",,", '.'},         // longer than one character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "separator of " << wcslen(c.separator) << " characters, "
                                    << std::hex << static_cast<int>(c.separator[0]));
    ASSERT_TRUE(setting.Set(c.separator));
    EXPECT_EQ(ReadDecimalSeparator(), c.expected);
  }
}

}  // namespace
