/*
 * Checks on POSIX that CommandLineParameters takes argv apart and that SameTextIgnoringCase
 * compares by the locale named in LC_ALL. ScopedUserLocale sets that variable for one scope and
 * afterwards puts back the old value or removes it. Each text case runs under its own locale and
 * is checked in both argument orders. The last test checks that the comparison leaves the
 * program's global locale and the thread's locale as they were.
 */
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "app/command_line.h"

namespace {

// Sets LC_ALL in the environment for the scope: the user's locale as a
// program started under it would see it.
class ScopedUserLocale {
 public:
  explicit ScopedUserLocale(const char* name) {
    // previous_ stays empty when LC_ALL was unset, so the destructor can tell an unset variable
    // from one that was set.
    if (const char* old = getenv("LC_ALL")) previous_ = old;
    // The last argument 1 replaces any value LC_ALL already has.
    setenv("LC_ALL", name, 1);
  }
  ~ScopedUserLocale() {
    if (previous_) {
      setenv("LC_ALL", previous_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  std::optional<std::string> previous_;
};

TEST(CommandLineParametersTest, TakesArgumentsAfterTheProgramAsGiven) {
  char program[] = "/usr/bin/modemprobe";
  char snr[] = "-snr";
  char empty[] = "";
  char spaced[] = "a \"b\"";
  char* argv[] = {program, snr, empty, spaced, nullptr};
  // argv[0] is skipped, and the empty argument and the one with a space and quotes each come back
  // whole, with no splitting or unquoting.
  EXPECT_EQ(CommandLineParameters(4, argv), Parameters({"-snr", "", "a \"b\""}));
  EXPECT_EQ(CommandLineParameters(1, argv), Parameters());
  // A zero count with a null argv must give an empty list without reading argv.
  EXPECT_EQ(CommandLineParameters(0, nullptr), Parameters());
}

struct TextCase {
  const char* name;
  const char* locale;
  std::string a, b;
  bool expected;
};

TEST(SameTextIgnoringCaseTest, FollowsTheUserLocale) {
  // In the C locale only ASCII letters match across case, and bytes that are not valid UTF-8 match
  // only themselves. Under an unknown locale ASCII still matches.
  const TextCase cases[] = {
      {"ASCII", "C", "snr", "SNR", true},
      {"ASCII in UTF-8", "C.UTF-8", "Levels", "LEVELS", true},
      {"different letters", "C.UTF-8", "snr", "SNX", false},
      {"prefix only", "C.UTF-8", "SN", "SNR", false},
      {"empty", "C.UTF-8", "", "", true},
      {"empty against text", "C.UTF-8", "", "SNR", false},
      {"accented in UTF-8", "C.UTF-8", "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true},
      {"Greek in UTF-8", "C.UTF-8", "\xcf\x83", "\xce\xa3", true},
      {"accented in the C locale", "C", "\xc3\xa9", "\xc3\x89", false},
      {"same invalid bytes", "C.UTF-8", "a\xff", "A\xff", true},
      {"different invalid bytes", "C.UTF-8", "\xff", "\xfe", false},
      {"invalid byte against a character", "C.UTF-8", "\xe9", "\xc3\x89", false},
      {"cut sequence", "C.UTF-8", "\xc3", "\xc3\xa9", false},
      {"embedded NUL", "C.UTF-8", std::string("a\0b", 3), std::string("A\0B", 3), true},
      {"unknown locale falls back", "xx_XX.nothing", "snr", "SNR", true},
  };
  for (const TextCase& c : cases) {
    // Set inside the loop so that each case sees only its own locale and the previous value is
    // restored before the next case.
    ScopedUserLocale user(c.locale);
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(SameTextIgnoringCase(c.b, c.a), c.expected) << c.name << " (swapped)";
  }
}

TEST(SameTextIgnoringCaseTest, LeavesTheProgramLocaleAlone) {
  ScopedUserLocale user("C.UTF-8");
  // setlocale with null only queries the locale, and the result is copied because later calls may
  // overwrite the returned text.
  const std::string before = setlocale(LC_ALL, nullptr);
  EXPECT_TRUE(SameTextIgnoringCase("\xc3\xa9", "\xc3\x89"));
  EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
  // uselocale with a zero argument only queries the thread's locale; LC_GLOBAL_LOCALE means no
  // per-thread locale was left installed.
  EXPECT_EQ(uselocale(locale_t{}), LC_GLOBAL_LOCALE);
}

}  // namespace
