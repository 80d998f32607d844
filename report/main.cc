// modemprobe: reads the cable modem's status pages and prints the four-line
// report a grapher expects.
#include <cstdlib>
#include <string>

#include "modem/code_page.h"
#include "modem/fetch.h"
#include "modem/modem_address.h"
#include "report/command_line.h"
#include "report/console.h"
#include "report/report_writer.h"
#include "report/run.h"
#include "store/registry.h"
#include "store/registry_variables.h"
#include "store/utils.h"

namespace {

// Exit codes for the probe's own failures; a run that wrote its report exits with EXIT_SUCCESS.
constexpr int kExitOutputFailed = 1;
constexpr int kExitBadModemAddress = 2;

}  // namespace

int main(int argc, char** argv) {
  const Parameters parameters = CommandLineParameters(argc, argv);

  std::string host;
  // A rejected override value ends the run with exit code 2 before any output, fetcher or registry
  // is created.
  if (!ChooseModemHost(std::getenv(kModemOverrideVariable), host)) {
    WriteErrorLine(std::string("modemprobe: ") + kModemOverrideVariable +
                   " must be a host name or address, optionally followed by :port");
    return kExitBadModemAddress;
  }

  ChooseStoreLocation(RunningExecutablePath(), kPathDelimiters);
  const char decimal_separator = ReadDecimalSeparator();

  std::unique_ptr<OutputSink> output = OpenStandardOutput();
  std::unique_ptr<Fetcher> fetcher = NewHttpFetcher();
  std::unique_ptr<Registry> registry = NewSystemRegistry();
  SystemClock clock;

  const RunContext context{*fetcher, *registry, clock, host, decimal_separator};
  ReportWriter writer(output.get());
  if (!RunReport(context, parameters, writer)) {
    // A false RunReport means standard output failed. When OpenStandardOutput gave no sink, the
    // reason says so instead of asking it.
    std::string reason = output ? output->LastError() : std::string("no standard output");
    WriteErrorLine("modemprobe: cannot write to standard output: " + reason);
    return kExitOutputFailed;
  }
  return EXIT_SUCCESS;
}
