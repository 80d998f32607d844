// Command-line switches: -SNR, /levels and the like.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

// True at the first parameter that is '-' or '/' followed by exactly |name|,
// compared without regard to case.
bool HasSwitch(const Parameters& parameters, std::string_view name);

// The one report a run writes: the first of SNR, LEVELS, CHECK, PROMETHEUS
// and JSON that is present decides; none writes nothing.
enum class ReportMode { kNone, kSnr, kLevels, kCheck, kPrometheus, kJson };
ReportMode ChooseReportMode(const Parameters& parameters);

// -VERBOSE: diagnostics on standard error, with any report or none.
bool WantsVerbose(const Parameters& parameters);
// --help, -h, /?: usage, and nothing read or stored.
bool WantsHelp(const Parameters& parameters);
// --version.
bool WantsVersion(const Parameters& parameters);

// Splits a Windows command line: characters U+0001 to U+0020 separate,
// double quotes group and are dropped, no escape character, a lone "" between
// separators is skipped. The first element is the program path.
std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line);
