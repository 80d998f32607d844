// The parameters come from the raw command line, not the C runtime's argv.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

constexpr char kParametersFile[] = "MODEMPROBE_TEST_PARAMETERS_FILE";
constexpr char kChildTest[] = "CommandLineWinChild.DISABLED_WriteParameters";

// Run only as the child of SplitsTheRawCommandLine: writes the parameters it
// was given, one per line.
TEST(CommandLineWinChild, DISABLED_WriteParameters) {
  const char* path = std::getenv(kParametersFile);
  ASSERT_NE(path, nullptr);
  std::ofstream file(path, std::ios::binary);
  for (const std::string& parameter : CommandLineParameters(0, nullptr)) file << parameter << '\n';
}

// Starts this test program with |command_line| (the program path in it is
// not looked at) and returns what the child test wrote.
std::vector<std::string> ParametersOfChild(const std::wstring& command_line) {
  wchar_t program[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
  EXPECT_GT(length, 0u);
  wchar_t directory[MAX_PATH];
  wchar_t file[MAX_PATH];
  EXPECT_NE(GetTempPathW(MAX_PATH, directory), 0u);
  EXPECT_NE(GetTempFileNameW(directory, L"mpt", 0, file), 0u);
  SetEnvironmentVariableW(L"MODEMPROBE_TEST_PARAMETERS_FILE", file);

  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE null_device =
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_device;
  startup.hStdOutput = null_device;
  startup.hStdError = null_device;
  PROCESS_INFORMATION process = {};
  std::wstring writable = command_line;
  const BOOL started = CreateProcessW(program, writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  EXPECT_TRUE(started);
  if (started) {
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    EXPECT_EQ(exit_code, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(null_device);
  SetEnvironmentVariableW(L"MODEMPROBE_TEST_PARAMETERS_FILE", nullptr);

  std::vector<std::string> parameters;
  std::ifstream written(file, std::ios::binary);
  for (std::string line; std::getline(written, line);) parameters.push_back(line);
  written.close();
  DeleteFileW(file);
  return parameters;
}

TEST(CommandLineWinTest, SplitsTheRawCommandLine) {
  const std::wstring child_flags = L" --gtest_also_run_disabled_tests --gtest_filter=" +
                                   std::wstring(kChildTest, kChildTest + sizeof(kChildTest) - 1);
  // The C runtime would keep a\"b\" as a"b"; here the backslash is an
  // ordinary character and the quotes group.
  const std::wstring command_line = L"\"C:\\Program Files\\probe dir\\modemprobe.exe\"" +
                                    child_flags +
                                    L" \"-SNR\" /le\"v el\"s \"\" a\\\"b\\\"\tx\x01y \x00E4\x00DF";
  const std::vector<std::string> expected = {
      "--gtest_also_run_disabled_tests",
      std::string("--gtest_filter=") + kChildTest,
      "-SNR",
      "/lev els",
      "a\\b\\",
      "x",
      "y",
      "\xC3\xA4\xC3\x9F",
  };
  EXPECT_EQ(ParametersOfChild(command_line), expected);
}

TEST(SameTextIgnoringCaseTest, ComparesWithoutCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"SNR", "SNR", true},           {"snr", "SNR", true},
      {"Levels", "LEVELS", true},     {"", "", true},
      {"snr2", "SNR", false},         {"SNR", "SNR ", false},
      {"snr:1", "SNR", false},        {"-snr", "SNR", false},
      {"\xC3\xA4", "\xC3\x84", true},  // a-umlaut in both cases
      {"LEVELS", "LEVEL", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same);
  }
}

}  // namespace
