#include "app/threshold_switches.h"

#include <charconv>
#include <string_view>

namespace {

constexpr char kThresholdNames[] =
    "-TXWARN, -TXCRIT, -RXWARN, -RXCRIT, -MERWARN, -MERCRIT, -UNCORRWARN, -UNCORRCRIT, "
    "-T3WARN, -T3CRIT, -T4WARN, -T4CRIT, -WINDOW";

// The range a threshold parameter's name sets; null for any other name.
AlertRange* RangeNamed(std::string_view name, CheckThresholds& thresholds) {
  struct Named {
    const char* name;
    AlertRange& range;
  };
  const Named all[] = {
      {"TXWARN", thresholds.tx.warning},
      {"TXCRIT", thresholds.tx.critical},
      {"RXWARN", thresholds.rx.warning},
      {"RXCRIT", thresholds.rx.critical},
      {"MERWARN", thresholds.mer.warning},
      {"MERCRIT", thresholds.mer.critical},
      {"UNCORRWARN", thresholds.uncorrectable.warning},
      {"UNCORRCRIT", thresholds.uncorrectable.critical},
      {"T3WARN", thresholds.t3.warning},
      {"T3CRIT", thresholds.t3.critical},
      {"T4WARN", thresholds.t4.warning},
      {"T4CRIT", thresholds.t4.critical},
  };
  for (const Named& named : all) {
    if (SameTextIgnoringCase(name, named.name)) return &named.range;
  }
  return nullptr;
}

// -WINDOW=minutes: whole minutes from 1 to the longest window the history
// keeps.
bool ParseWindow(std::string_view text, int& minutes, std::string& why) {
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || parsed < 1 ||
      parsed > kLongestWindowMinutes) {
    why = "the window is whole minutes from 1 to " + std::to_string(kLongestWindowMinutes);
    return false;
  }
  minutes = parsed;
  return true;
}

}  // namespace

bool ParseCheckThresholds(const Parameters& parameters, CheckThresholds& thresholds,
                          std::string& error) {
  CheckThresholds parsed = DefaultCheckThresholds();
  for (const std::string& parameter : parameters) {
    if (parameter.size() < 2 || (parameter[0] != '-' && parameter[0] != '/')) continue;
    const std::string_view text(parameter);
    const std::size_t equals = text.find('=');
    const std::string_view name =
        text.substr(1, equals == std::string_view::npos ? std::string_view::npos : equals - 1);
    if (SameTextIgnoringCase(name, "WINDOW")) {
      std::string why;
      if (equals == std::string_view::npos) {
        error = parameter + ": the window needs =minutes";
        return false;
      }
      if (!ParseWindow(text.substr(equals + 1), parsed.window_minutes, why)) {
        error = parameter + ": " + why;
        return false;
      }
      continue;
    }
    AlertRange* range = RangeNamed(name, parsed);
    if (equals == std::string_view::npos) {
      // Other switches go their own way; a threshold's name alone is a
      // threshold missing its range.
      if (range == nullptr) continue;
      error = parameter + ": a threshold needs =range";
      return false;
    }
    // No other switch takes a value, so a name with '=' is a threshold, and
    // a misspelt one must not leave the default silently in force.
    if (range == nullptr) {
      error = parameter + ": no such threshold (" + kThresholdNames + ")";
      return false;
    }
    std::string why;
    if (!ParseAlertRange(text.substr(equals + 1), *range, why)) {
      error = parameter + ": " + why;
      return false;
    }
  }
  thresholds = parsed;
  return true;
}

bool IsThresholdName(std::string_view name) {
  CheckThresholds scratch;
  return RangeNamed(name, scratch) != nullptr;
}
