/*
 * Checks the command-line switch helpers against tables of cases. Each case carries a name, the
 * parameters and the expected result, and the loop streams that name into any failing check, so
 * one test covers many inputs and still points at the row that broke. The tables pin down the
 * matching rules: a switch is one dash or slash followed by the whole name in any case; report
 * modes follow a fixed priority; threshold parameters with a value are not unknown switches; and
 * the command line splits on whitespace and control characters, with quotes grouping text.
 */
#include "app/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the HasSwitch table; name only labels a failure.
struct SwitchCase {
  const char* name;
  Parameters parameters;
  bool expected;
};

// The name asked for is always "SNR" while the inputs vary: "--snr", "-snr2", "-snr:1" and "-snr "
// all fail, so exactly one prefix character must precede the whole name with nothing after it.
TEST(HasSwitchTest, MatchesPrefixAndWholeNameIgnoringCase) {
  const SwitchCase cases[] = {
      {"no parameters", {}, false},
      {"dash lower case", {"-snr"}, true},
      {"slash mixed case", {"/Snr"}, true},
      {"upper case", {"-SNR"}, true},
      {"double dash", {"--snr"}, false},
      {"longer name", {"-snr2"}, false},
      {"name with a value", {"-snr:1"}, false},
      {"no prefix", {"snr"}, false},
      {"prefix only, then the switch", {"-", "/", "-snr"}, true},
      {"empty parameter, then the switch", {"", "/SNR"}, true},
      {"after other parameters", {"-levels", "x", "/snr"}, true},
      {"shorter name", {"-sn"}, false},
      {"trailing space", {"-snr "}, false},
      {"other prefix", {"+snr"}, false},
  };
  // EXPECT rather than ASSERT, so every row runs even after one fails.
  for (const SwitchCase& c : cases) {
    EXPECT_EQ(HasSwitch(c.parameters, "SNR"), c.expected) << c.name;
  }
}

// One row of the ChooseReportMode table.
struct ModeCase {
  const char* name;
  Parameters parameters;
  ReportMode expected;
};

// The order that wins is SNR, LEVELS, CHECK, PROMETHEUS, JSON, not the order on the command line:
// {"-LEVELS", "/snr"} still yields kSnr. A value makes a parameter no report switch, so "-SNR=1"
// leaves kNone.
TEST(ChooseReportModeTest, FirstOfTheListWins) {
  const ModeCase cases[] = {
      {"none", {}, ReportMode::kNone},
      {"unknown switch", {"-foo"}, ReportMode::kNone},
      {"verbose alone", {"-VERBOSE"}, ReportMode::kNone},
      {"SNR", {"-SNR"}, ReportMode::kSnr},
      {"LEVELS", {"/levels"}, ReportMode::kLevels},
      {"SNR first", {"/snr", "-LEVELS"}, ReportMode::kSnr},
      {"LEVELS first", {"-LEVELS", "/snr"}, ReportMode::kSnr},
      {"CHECK", {"/Check"}, ReportMode::kCheck},
      {"PROMETHEUS", {"-prometheus"}, ReportMode::kPrometheus},
      {"JSON", {"-json"}, ReportMode::kJson},
      {"LEVELS before CHECK", {"-CHECK", "-LEVELS"}, ReportMode::kLevels},
      {"CHECK before PROMETHEUS", {"-PROMETHEUS", "-CHECK"}, ReportMode::kCheck},
      {"PROMETHEUS before JSON", {"-JSON", "-PROMETHEUS"}, ReportMode::kPrometheus},
      {"a threshold is no switch", {"-TXWARN=35:51", "-SNR=1"}, ReportMode::kNone},
      {"JSON among others", {"-VERBOSE", "x", "/JSON"}, ReportMode::kJson},
  };
  for (const ModeCase& c : cases) {
    EXPECT_EQ(ChooseReportMode(c.parameters), c.expected) << c.name;
  }
}

TEST(InformationSwitchesTest, HelpVersionAndVerbose) {
  struct Case {
    const char* name;
    Parameters parameters;
    bool help;
    bool version;
    bool verbose;
    // Defaulted so rows that only care about help, version and verbose can leave this field out.
    bool models = false;
  };
  const Case cases[] = {
      {"nothing", {"-SNR"}, false, false, false},
      {"--help", {"--help"}, true, false, false},
      {"-h", {"-h"}, true, false, false},
      {"/?", {"/?"}, true, false, false},
      {"-? too", {"-?"}, true, false, false},
      {"help after a switch", {"-LEVELS", "--HELP"}, true, false, false},
      {"no prefix", {"help", "?"}, false, false, false},
      {"--version", {"--version"}, false, true, false},
      {"-version as --version", {"-version"}, false, true, false},
      {"/Version any case", {"/Version"}, false, true, false},
      {"-help as --help", {"-help"}, true, false, false},
      {"/HELP", {"/HELP"}, true, false, false},
      {"-helpme is not help", {"-helpme"}, false, false, false},
      {"verbose any case", {"/Verbose"}, false, false, true},
      {"verbose needs the whole name", {"-VERB"}, false, false, false},
      {"--models", {"--models"}, false, false, false, true},
      {"/MODELS any case", {"-LEVELS", "/Models"}, false, false, false, true},
      {"-model is not models", {"-model"}, false, false, false, false},
  };
  // Every row checks all four predicates, so a row for one switch also proves the other three stay
  // false.
  for (const Case& c : cases) {
    EXPECT_EQ(WantsHelp(c.parameters), c.help) << c.name;
    EXPECT_EQ(WantsVersion(c.parameters), c.version) << c.name;
    EXPECT_EQ(WantsVerbose(c.parameters), c.verbose) << c.name;
    EXPECT_EQ(WantsModels(c.parameters), c.models) << c.name;
  }
}

// UnknownSwitches keeps, in input order, each parameter that starts with a dash or slash and is
// not a known switch or a known threshold name followed by "=". Whether the value after "=" is a
// valid range is not judged here, and words without a prefix are skipped.
TEST(UnknownSwitchesTest, NamesEverySwitchThatIsNotTheProgramsInOrder) {
  struct Case {
    const char* name;
    Parameters parameters;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"every report and information switch",
       {"-SNR", "-LEVELS", "-CHECK", "-PROMETHEUS", "-JSON", "-VERBOSE", "--help", "-help", "-h",
        "/?", "-?", "--version", "-version"},
       {}},
      {"any case, either prefix", {"/snr", "-Levels", "/check", "/VERBOSE", "/Help"}, {}},
      {"every threshold with a value",
       {"-TXWARN=35:51", "-TXCRIT=1", "-RXWARN=1", "-RXCRIT=1", "-MERWARN=1", "-MERCRIT=1",
        "-UNCORRWARN=1", "-UNCORRCRIT=1", "-T3WARN=1", "-T3CRIT=1", "-T4WARN=1", "/t4crit=0"},
       {}},
      // Judged where the values are read, not here.
      {"a threshold with a bad or empty range", {"-TXWARN=x", "-RXCRIT="}, {}},
      {"the growth window", {"-WINDOW=15", "/window=60", "-WINDOW="}, {}},
      {"typos", {"-CHEK", "-VERBSE", "-LEVEL"}, {"-CHEK", "-VERBSE", "-LEVEL"}},
      {"among known ones, in order",
       {"-CHECK", "/chek", "-TXWARN=1", "-JSONX"},
       {"/chek", "-JSONX"}},
      {"a threshold name without its range", {"-TXWARN"}, {"-TXWARN"}},
      {"a value on a switch that takes none", {"-SNR=1", "-WINDOWS=15"}, {"-SNR=1", "-WINDOWS=15"}},
      {"no such threshold", {"-TXWARNING=35:51", "-=1"}, {"-TXWARNING=35:51", "-=1"}},
      {"double dash on a report switch", {"--check", "---help"}, {"--check", "---help"}},
      {"a prefix alone", {"-", "/"}, {"-", "/"}},
      {"a path is a switch on Windows", {"/tmp/x"}, {"/tmp/x"}},
      {"words without a prefix are no switches", {"check", "", "x-y", "+SNR"}, {}},
      {"-h is no prefix of anything", {"-hx", "/??"}, {"-hx", "/??"}},
  };
  // The result is compared as a whole vector, so order and duplicates count.
  for (const Case& c : cases) {
    EXPECT_EQ(UnknownSwitches(c.parameters), c.expected) << c.name;
  }
}

// One row of the SplitCommandLine table, in UTF-16 text.
struct SplitCase {
  const char* name;
  std::u16string command_line;
  std::vector<std::u16string> expected;
};

// Rules shown by the rows: outside quotes, spaces, tabs and control characters such as \x01, \x1f,
// \r and \n separate parameters; a quote toggles grouping without ending a parameter; an empty
// quoted pair adds no parameter; backslash is kept literally; an unterminated quote runs to the
// end.
TEST(SplitCommandLineTest, SplitsAsThePlatformDoes) {
  const SplitCase cases[] = {
      {"empty", u"", {}},
      {"program only", u"probe.exe", {u"probe.exe"}},
      {"one switch", u"probe.exe -SNR", {u"probe.exe", u"-SNR"}},
      {"quoted program path",
       u"\"C:\\Program Files\\probe.exe\" /levels",
       {u"C:\\Program Files\\probe.exe", u"/levels"}},
      {"quoted switch", u"probe \"-SNR\"", {u"probe", u"-SNR"}},
      {"quotes inside a parameter", u"probe a\"b c\"d", {u"probe", u"ab cd"}},
      {"lone quote pair skipped", u"probe \"\" -snr \"\"", {u"probe", u"-snr"}},
      {"quote pairs back to back", u"probe \"\"\"\" x", {u"probe", u"x"}},
      {"quote pair before text", u"probe \"\"x", {u"probe", u"x"}},
      {"quote pair after text", u"probe x\"\"", {u"probe", u"x"}},
      {"unterminated quote", u"probe -snr \"a b", {u"probe", u"-snr", u"a b"}},
      {"lone quote at the end", u"probe x \"", {u"probe", u"x"}},
      {"leading and trailing separators", u"  \t probe   x \t ", {u"probe", u"x"}},
      {"tabs and control characters",
       u"probe\ta\x01"
       u"b\x1f"
       u"c\rd\ne",
       {u"probe", u"a", u"b", u"c", u"d", u"e"}},
      {"separators inside quotes", u"probe \"a\tb\x01\"", {u"probe", u"a\tb\x01"}},
      {"backslash is no escape", u"probe \"a\\\" b", {u"probe", u"a\\", u"b"}},
      {"non-ASCII stays", u"probe -\u00e9t\u00e9", {u"probe", u"-\u00e9t\u00e9"}},
      {"NUL ends the line", std::u16string(u"probe a\0b", 9), {u"probe", u"a"}},
  };
  // The "NUL ends the line" row builds its string with an explicit length of 9 ("probe a", the
  // NUL, then "b"), since constructing from the literal alone would stop at the NUL and the "b"
  // would never reach the splitter.
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.command_line), c.expected) << c.name;
  }
}

}  // namespace
