#include "app/switches.h"

#include <utility>

#include "app/threshold_switches.h"

namespace {

bool IsSwitchPrefix(char c) { return c == '-' || c == '/'; }

// The names after the prefix of the switches that stand alone; "--help" is
// the prefix '-' before the name "-help".
constexpr std::string_view kPlainSwitchNames[] = {
    "SNR",  "LEVELS", "CHECK", "PROMETHEUS", "JSON",    "VERBOSE", "-HELP",
    "HELP", "H",      "?",     "-VERSION",   "VERSION", "-MODELS", "MODELS",
};

// The growth window of -CHECK, -WINDOW=minutes.
constexpr std::string_view kWindowName = "WINDOW";

bool IsKnownSwitch(std::string_view parameter) {
  const std::string_view name = parameter.substr(1);
  const std::size_t equals = name.find('=');
  if (equals != std::string_view::npos) {
    // Only thresholds and the window take a value; the value itself is
    // judged where it is read.
    const std::string_view key = name.substr(0, equals);
    return IsThresholdName(key) || SameTextIgnoringCase(key, kWindowName);
  }
  for (const std::string_view known : kPlainSwitchNames) {
    if (SameTextIgnoringCase(name, known)) return true;
  }
  return false;
}

// Characters up to the space separate parameters; so does a control
// character, as the platform's own start-up code has it.
bool IsSeparator(char16_t c) { return c >= u'\x01' && c <= u' '; }

}  // namespace

bool HasSwitch(const Parameters& parameters, std::string_view name) {
  for (const std::string& parameter : parameters) {
    if (parameter.size() < 2 || !IsSwitchPrefix(parameter[0])) continue;
    if (SameTextIgnoringCase(std::string_view(parameter).substr(1), name)) return true;
  }
  return false;
}

ReportMode ChooseReportMode(const Parameters& parameters) {
  if (HasSwitch(parameters, "SNR")) return ReportMode::kSnr;
  if (HasSwitch(parameters, "LEVELS")) return ReportMode::kLevels;
  if (HasSwitch(parameters, "CHECK")) return ReportMode::kCheck;
  if (HasSwitch(parameters, "PROMETHEUS")) return ReportMode::kPrometheus;
  if (HasSwitch(parameters, "JSON")) return ReportMode::kJson;
  return ReportMode::kNone;
}

bool WantsVerbose(const Parameters& parameters) { return HasSwitch(parameters, "VERBOSE"); }

// "/?" and "-?" are the name "?"; -help and -version are taken for the
// double-dash forms people type out of habit.
bool WantsHelp(const Parameters& parameters) {
  return HasSwitch(parameters, "-HELP") || HasSwitch(parameters, "HELP") ||
         HasSwitch(parameters, "H") || HasSwitch(parameters, "?");
}

bool WantsVersion(const Parameters& parameters) {
  return HasSwitch(parameters, "-VERSION") || HasSwitch(parameters, "VERSION");
}

bool WantsModels(const Parameters& parameters) {
  return HasSwitch(parameters, "-MODELS") || HasSwitch(parameters, "MODELS");
}

std::vector<std::string> UnknownSwitches(const Parameters& parameters) {
  std::vector<std::string> unknown;
  for (const std::string& parameter : parameters) {
    if (parameter.empty() || !IsSwitchPrefix(parameter[0])) continue;
    if (!IsKnownSwitch(parameter)) unknown.push_back(parameter);
  }
  return unknown;
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line) {
  // The command line ends at its first NUL, as the C string it comes from.
  const std::size_t end = command_line.find(u'\0');
  if (end != std::u16string_view::npos) command_line = command_line.substr(0, end);

  std::vector<std::u16string> parameters;
  std::size_t i = 0;
  const std::size_t size = command_line.size();
  while (true) {
    // A pair of quotes between separators stands for nothing, not for an
    // empty parameter.
    while (true) {
      while (i < size && IsSeparator(command_line[i])) ++i;
      if (i + 1 < size && command_line[i] == u'"' && command_line[i + 1] == u'"') {
        i += 2;
      } else {
        break;
      }
    }
    if (i == size) break;

    std::u16string parameter;
    while (i < size && !IsSeparator(command_line[i])) {
      if (command_line[i] == u'"') {
        // Inside quotes separators are ordinary; an unterminated run takes
        // the rest of the line.
        ++i;
        while (i < size && command_line[i] != u'"') parameter += command_line[i++];
        if (i < size) ++i;
      } else {
        parameter += command_line[i++];
      }
    }
    // A lone quote at the very end opens a run with nothing in it.
    if (!parameter.empty()) parameters.push_back(std::move(parameter));
  }
  return parameters;
}
