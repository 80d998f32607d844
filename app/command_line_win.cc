// The command line as Windows keeps it, split the way the switches expect.
#include <windows.h>

#include "app/command_line.h"
#include "app/switches.h"
#include "modem/wide_text_win.h"

Parameters CommandLineParameters(int /*argc*/, char** /*argv*/) {
  // The C runtime's argv follows other quoting rules (backslash escapes), so
  // the parameters come from the raw command line instead.
  const wchar_t* raw = GetCommandLineW();
  const std::vector<std::u16string> split =
      SplitCommandLine(raw != nullptr ? WideToU16(raw) : std::u16string());
  Parameters parameters;
  // The first element is the program path.
  for (std::size_t i = 1; i < split.size(); ++i) parameters.push_back(WideToUtf8(AsWide(split[i])));
  return parameters;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  const std::wstring wide_a = Utf8ToWide(a);
  const std::wstring wide_b = Utf8ToWide(b);
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wide_a.data(),
                        static_cast<int>(wide_a.size()), wide_b.data(),
                        static_cast<int>(wide_b.size())) == CSTR_EQUAL;
}
