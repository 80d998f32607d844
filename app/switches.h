// Command-line switches: -SNR, /levels and the like.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

// True at the first parameter that is '-' or '/' followed by exactly |name|,
// compared without regard to case.
bool HasSwitch(const Parameters& parameters, std::string_view name);

// The one report a run writes, by a fixed precedence whatever the order on
// the command line: SNR over LEVELS over CHECK over PROMETHEUS over JSON;
// none of them writes nothing.
enum class ReportMode { kNone, kSnr, kLevels, kCheck, kPrometheus, kJson };
ReportMode ChooseReportMode(const Parameters& parameters);

// -VERBOSE: diagnostics on standard error, with any report or none.
bool WantsVerbose(const Parameters& parameters);
// --help, -help, -h, /?: usage, and nothing read or stored.
bool WantsHelp(const Parameters& parameters);
// --version, -version.
bool WantsVersion(const Parameters& parameters);

// --models, -models: the list of the models the program reads.
bool WantsModels(const Parameters& parameters);

// The parameters that start like a switch ('-' or '/') but are none of this
// program's, in command-line order. A typo such as -CHEK would otherwise
// pass for a quiet run that checked nothing.
std::vector<std::string> UnknownSwitches(const Parameters& parameters);

// Splits a Windows command line: characters U+0001 to U+0020 separate,
// double quotes group and are dropped, no escape character, a lone "" between
// separators is skipped. The first element is the program path.
std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line);
