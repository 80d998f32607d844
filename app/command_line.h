// The command line as the platform hands it over (argv on POSIX,
// GetCommandLineW on Windows), and its switch comparison.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using Parameters = std::vector<std::string>;

// The parameters in order, UTF-8, the program path excluded.
Parameters CommandLineParameters(int argc, char** argv);

// Case-insensitive comparison in the user's default locale.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
