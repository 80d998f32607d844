// modemprobe: reads the cable modem's status pages and prints the report a
// grapher or monitor expects.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/modem_settings.h"
#include "app/password_file.h"
#include "app/process_start.h"
#include "app/report.h"
#include "app/threshold_switches.h"
#include "app/usage.h"
#include "formats/verbose_report.h"
#include "modem/code_page.h"
#include "modem/fetch.h"
#include "modem/modem_address.h"
#include "run/read_modem.h"
#include "run/run_budget.h"
#include "store/certificate_pin.h"
#include "store/registry.h"
#include "store/registry_variables.h"
#include "store/session_lock.h"
#include "store/utils.h"

namespace {

constexpr int kExitOutputFailed = 1;
constexpr int kExitBadSetting = 2;
constexpr int kExitUnknownModel = 1;

// Text for people who asked for it (--help, --version): exit 0, or 1 when it
// cannot be written.
int PrintText(const std::string& text) {
  std::unique_ptr<OutputSink> output = OpenStandardOutput();
  if (output && output->Write(text.data(), text.size())) return EXIT_SUCCESS;
  return kExitOutputFailed;
}

// "unknown switch -CHEK (see --help)", or "unknown switches -A, -B (...)".
std::string UnknownSwitchesText(const std::vector<std::string>& unknown) {
  std::string text = unknown.size() == 1 ? "unknown switch " : "unknown switches ";
  for (std::size_t i = 0; i < unknown.size(); ++i) {
    if (i > 0) text += ", ";
    text += unknown[i];
  }
  return text + " (see --help)";
}

}  // namespace

int main(int argc, char** argv) {
  // Read first, so the budget counts from as close to our start as we see.
  const Deadline started = ProcessStartTime();
  const Parameters parameters = CommandLineParameters(argc, argv);
  if (WantsHelp(parameters)) return PrintText(UsageText());
  if (WantsVersion(parameters)) return PrintText(VersionText());
  if (WantsModels(parameters)) return PrintText(ModelsText());

  const ReportMode mode = ChooseReportMode(parameters);
  const bool check = mode == ReportMode::kCheck;
  // A check reports its own trouble as UNKNOWN on standard output, as
  // monitors expect; every other run on standard error.
  auto refuse = [&](const std::string& why, int exit_code) {
    if (check) {
      std::unique_ptr<OutputSink> output = OpenStandardOutput();
      WriteReport({{CheckUnknownLine(why)}, "\n", kCheckUnknown}, output.get());
      return kCheckUnknown;
    }
    WriteErrorLine("modemprobe: " + why);
    return exit_code;
  };

  // A grapher's report must stay as it is, so other runs name them on
  // standard error and go on; a check is UNKNOWN for them (below).
  const std::vector<std::string> unknown = UnknownSwitches(parameters);
  if (!check) {
    for (const std::string& name : unknown) {
      WriteErrorLine("modemprobe: unknown switch " + name + " ignored");
    }
  }

  CheckThresholds thresholds = DefaultCheckThresholds();
  std::string threshold_error;
  if (check && !ParseCheckThresholds(parameters, thresholds, threshold_error)) {
    return refuse(threshold_error, kExitBadSetting);
  }
  // A check that ran with a misspelt switch would pass without doing what
  // was asked of it.
  if (check && !unknown.empty()) {
    return refuse(UnknownSwitchesText(unknown), kExitBadSetting);
  }

  std::string host;
  if (!ChooseModemHost(std::getenv(kModemOverrideVariable), host)) {
    return refuse(std::string(kModemOverrideVariable) +
                      " must be a host name or address, optionally followed by :port",
                  kExitBadSetting);
  }

  std::chrono::milliseconds budget = kDefaultRunBudget;
  const char* budget_text = std::getenv(kRunBudgetVariable);
  if (budget_text != nullptr && !ParseRunBudget(budget_text, budget)) {
    return refuse(std::string(kRunBudgetVariable) +
                      " must be a number of seconds, more than 0 and at most 600 (e.g. 10 or 2.5)",
                  kExitBadSetting);
  }

  // The family MODEMPROBE_MODEL names; empty: the run finds it.
  std::string family;
  const char* model = std::getenv(kModelVariable);
  if (model != nullptr) {
    const std::vector<ModelName> known = KnownModelNames();
    if (!ChooseFamily(model, known, family)) {
      const std::string why =
          std::string(kModelVariable) + " \"" + model + "\" names no model this program knows";
      // The names go to standard error whatever the mode: a status line is
      // no place for a list.
      if (check) WriteErrorLine("modemprobe: " + why + "; known: " + KnownNamesText(known));
      return refuse(check ? why : why + "; known: " + KnownNamesText(known), kExitUnknownModel);
    }
  }

  LoginVariables login_variables;
  login_variables.user = std::getenv(kUserVariable);
  login_variables.password = std::getenv(kPasswordVariable);
  login_variables.password_file = std::getenv(kPasswordFileVariable);
  std::string password_file;
  if (login_variables.password_file != nullptr && login_variables.password == nullptr &&
      !ReadPasswordFile(login_variables.password_file, password_file)) {
    return refuse(std::string(kPasswordFileVariable) + " names a file that cannot be read, or " +
                      "holds more than " + std::to_string(kMaxPasswordFileBytes) + " bytes",
                  kExitBadSetting);
  }
  BasicLogin login;
  bool has_password = false;
  std::string login_error;
  if (!ChooseLogin(login_variables, password_file, login, has_password, login_error)) {
    return refuse(login_error, kExitBadSetting);
  }

  std::string accept_certificate;
  if (const char* accept = std::getenv(kAcceptCertificateVariable); accept != nullptr) {
    accept_certificate = NormalFingerprint(accept);
    if (accept_certificate.empty()) {
      return refuse(std::string(kAcceptCertificateVariable) +
                        " must be a certificate's SHA-256 fingerprint: 64 hex digits, as printed",
                    kExitBadSetting);
    }
  }

  ChooseStoreLocation(RunningExecutablePath(), kPathDelimiters);
  const char decimal_separator = ReadDecimalSeparator();

  std::unique_ptr<OutputSink> output = OpenStandardOutput();
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  std::unique_ptr<Registry> registry = NewSystemRegistry();
  std::unique_ptr<SessionLocks> session_locks = NewSessionLocks(
      registry->Location(StoreRoot, ProgramKeyPath()), StoreRoot == RegistryRoot::kLocalMachine);
  SystemClock clock;

  const PageDeadlines deadlines = SplitRunBudget(started, std::chrono::steady_clock::now(), budget);
  RunContext context{*fetcher,
                     *registry,
                     clock,
                     host,
                     decimal_separator,
                     deadlines.upstream,
                     deadlines.downstream,
                     thresholds.window_minutes};
  context.family = family;
  if (has_password) context.login = &login;
  context.accept_certificate = accept_certificate;
  context.session_locks = session_locks.get();
  const RunRecord record = ReadModem(context);
  const Report report = RenderReport(mode, thresholds, record);
  const bool written = WriteReport(report, output.get());
  if (WantsVerbose(parameters)) {
    for (const std::string& line : VerboseLines(record)) WriteErrorLine(line);
  }
  if (!written) {
    std::string reason = output ? output->LastError() : std::string("no standard output");
    WriteErrorLine("modemprobe: cannot write to standard output: " + reason);
    return check ? kCheckUnknown : kExitOutputFailed;
  }
  return report.exit_code;
}
