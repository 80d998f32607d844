#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "modem/code_page.h"
#include "tests/store/temp_directory_posix.h"

extern char** environ;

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

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    if (old != nullptr) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs the separator lookup under LC_ALL=|locale|.
char SeparatorUnder(const char* locale) {
  ScopedVariable all("LC_ALL", locale);
  return ReadDecimalSeparator();
}

TEST(CodePageTest, DecimalSeparatorComesFromTheUserLocale) {
  EXPECT_EQ(SeparatorUnder("C"), '.');
  EXPECT_EQ(SeparatorUnder("no_such_locale"), '.');
  // The process-wide locale is left alone.
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
}

// Locales with another separator, compiled by localedef from the system's
// sources into a directory of this test's own, as no machine is sure to have
// them installed. A locale that cannot be made fails the test.
class SeparatorLocaleTest : public testing::Test {
 protected:
  // Makes |name| (language_TERRITORY.CHARMAP) and points LOCPATH at it.
  void UseCompiledLocale(const std::string& name) {
    ASSERT_TRUE(directory_.valid());
    const std::string source = name.substr(0, name.find('.'));
    const std::string charmap = name.substr(name.find('.') + 1);
    const std::string target = directory_.path() + "/" + name;
    const std::string log = target + ".log";
    const char* const argv[] = {"localedef",     "-i",           source.c_str(), "-f",
                                charmap.c_str(), target.c_str(), nullptr};
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    posix_spawn_file_actions_addopen(&output, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&output, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "localedef", &output, nullptr,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&output);
    ASSERT_EQ(spawned, 0) << "cannot run localedef (tools/install-deps installs locales)";
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // localedef warns about some sources, with exit code 1, and still writes
    // a usable locale.
    struct stat made;
    ASSERT_TRUE(stat(target.c_str(), &made) == 0 && S_ISDIR(made.st_mode))
        << "localedef could not make " << name << ":\n"
        << ReadFile(log);
    path_.emplace("LOCPATH", directory_.path());
    locale_t compiled = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
    ASSERT_NE(compiled, static_cast<locale_t>(0)) << name << " does not load from LOCPATH";
    freelocale(compiled);
  }

 private:
  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  TempDirectory directory_;
  std::optional<ScopedVariable> path_;
};

TEST_F(SeparatorLocaleTest, DecimalSeparatorOfACommaLocale) {
  // A single-byte character set compiles in a fraction of the time UTF-8
  // takes, and its separator is the same byte.
  ASSERT_NO_FATAL_FAILURE(UseCompiledLocale("de_DE.ISO-8859-1"));
  EXPECT_EQ(SeparatorUnder("de_DE.ISO-8859-1"), ',');
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(SeparatorLocaleTest, DecimalSeparatorBeyondAsciiGivesItsLowByte) {
  // Pashto writes U+066B ARABIC DECIMAL SEPARATOR; its low byte is 0x6B.
  ASSERT_NO_FATAL_FAILURE(UseCompiledLocale("ps_AF.UTF-8"));
  EXPECT_EQ(SeparatorUnder("ps_AF.UTF-8"), '\x6B');
}

}  // namespace
