// A command line as the system hands it over (UTF-16), through the splitter
// and the switch test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/switches.h"
#include "fuzz_check.h"

namespace {

// UTF-16 to UTF-8 as the platform side does it; an unpaired surrogate becomes
// U+FFFD.
std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string command_line(size / 2, u'\0');
  for (std::size_t i = 0; i < command_line.size(); ++i) {
    command_line[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }

  const std::vector<std::u16string> split = SplitCommandLine(command_line);
  for (const std::u16string& parameter : split) {
    // Quotes only group; they never reach a parameter, and neither does the
    // NUL that ends the line.
    FUZZ_CHECK(parameter.find(u'"') == std::u16string::npos);
    FUZZ_CHECK(parameter.find(u'\0') == std::u16string::npos);
  }

  // Quoting every parameter and splitting again gives them back unchanged.
  bool all_nonempty = true;
  std::u16string quoted;
  for (const std::u16string& parameter : split) {
    all_nonempty = all_nonempty && !parameter.empty();
    quoted += u" \"" + parameter + u"\"";
  }
  if (all_nonempty) FUZZ_CHECK(SplitCommandLine(quoted) == split);

  Parameters parameters;
  for (std::size_t i = 1; i < split.size(); ++i) parameters.push_back(ToUtf8(split[i]));
  const ReportMode mode = ChooseReportMode(parameters);
  const bool snr = HasSwitch(parameters, "SNR");
  const bool levels = HasSwitch(parameters, "LEVELS");
  if (snr) FUZZ_CHECK(mode == ReportMode::kSnr);
  if (!snr && levels) FUZZ_CHECK(mode == ReportMode::kLevels);
  // The four-line report is chosen by its two switches alone.
  if (!snr && !levels) FUZZ_CHECK(mode != ReportMode::kSnr && mode != ReportMode::kLevels);

  // Unknown switches look like switches and are never the ones that chose
  // the four-line report.
  for (const std::string& name : UnknownSwitches(parameters)) {
    FUZZ_CHECK(!name.empty() && (name[0] == '-' || name[0] == '/'));
    FUZZ_CHECK(!HasSwitch({name}, "SNR") && !HasSwitch({name}, "LEVELS"));
  }

  // The first parameter, as a switch name, against all of them.
  if (!parameters.empty()) HasSwitch(parameters, parameters.front());
  return 0;
}
