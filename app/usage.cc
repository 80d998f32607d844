/*
 * Builds the three texts that the informational switches print, each returned whole as one string
 * for the caller to write. UsageText holds the help wording and splices in the built-in modem
 * address and the known model names, with Wrapped laying those names out in 80-column lines.
 * ModelsText lists the built-in pages first, then walks the families in AllFamilies order, and
 * Needs turns each family's login and Basic-authentication fields into the phrase after "needs".
 * These functions keep no state of their own between calls.
 */
#include "app/usage.h"

#include "app/modem_settings.h"
#include "modem/families/families.h"
#include "modem/logins/page_login.h"
#include "modem/modem_address.h"

namespace {

// |text| in lines of at most 80 columns, each starting with |indent|, broken
// after the commas.
std::string Wrapped(const std::string& text, const std::string& indent) {
  // Breaks come only between words, so a single word wider than the columns still goes on a line
  // of its own and runs past column 80.
  constexpr std::size_t kColumns = 80;
  std::string lines;
  std::string line = indent;
  std::size_t at = 0;
  while (at < text.size()) {
    // Each word runs up to and including its comma, and the last word runs to the end of the text.
    // With indent "  " and text "A, B", the first pass takes "A," (end 2) and moves on to 3, past
    // the space; the second pass takes "B", giving "  A, B\n".
    std::size_t end = text.find(", ", at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string word = text.substr(at, end - at);
    // The first test keeps a word from being pushed off a line that holds nothing but the indent,
    // so no emitted line is ever bare.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > kColumns) {
      lines += line + "\n";
      line = indent;
    }
    // Only a word after the first on a line gets a separating space; the space that followed the
    // comma was skipped when the loop moved on.
    line += (line.size() > indent.size() ? " " : "") + word;
    // Steps over the space after the comma; at the end of the text there is none to skip, and the
    // loop ends.
    at = end + (end < text.size() ? 1 : 0);
  }
  // The open line is always emitted, so an empty text yields one line holding only the indent.
  return lines + line + "\n";
}

// What reading |family| asks of the user: a password, and HTTPS.
std::string Needs(const Family& family) {
  if (family.login == nullptr && !family.basic_authentication) return "nothing";
  // With both kinds of login set the result reads "a password when the modem asks (HTTP Basic;
  // some models: <kind> login over HTTPS)", and the HTTPS part appears only when https_only is
  // set.
  std::string needs = "a password when the modem asks (";
  if (family.basic_authentication) needs += "HTTP Basic";
  if (family.login != nullptr) {
    if (family.basic_authentication) needs += "; some models: ";
    needs += std::string(family.login->kind) + " login";
    if (family.login->https_only) needs += " over HTTPS";
  }
  return needs + ")";
}

}  // namespace

// The first literal is made a std::string so that each following + appends to a string rather than
// adding pointers. The address and the model list are rebuilt on every call.
std::string UsageText() {
  return std::string(
             "Usage: modemprobe [-SNR | -LEVELS | -CHECK [thresholds] | -PROMETHEUS | -JSON] "
             "[-VERBOSE]\n"
             "Reads the cable modem's status pages and reports the upstream transmit level (TX),\n"
             "the downstream receive level (RX) and the modulation error ratio (MER).\n"
             "Switches start with - or / and match in any case. One report per run, whatever\n"
             "the order: -SNR wins over -LEVELS, -LEVELS over -CHECK, -CHECK over -PROMETHEUS,\n"
             "-PROMETHEUS over -JSON. A switch not listed here is named on standard error and\n"
             "ignored; with -CHECK it makes the check UNKNOWN (exit 3).\n"
             "  -SNR         MRTG report: MER x 1000, 0, 0, 0 (CR LF line ends)\n"
             "  -LEVELS      MRTG report: (RX + 20) x 1000 (0 unless TX > 10), TX x 1000, 0, 0\n"
             "  -CHECK       monitoring plugin: status line and performance data; exit 0 OK,\n"
             "               1 WARNING, 2 CRITICAL, 3 UNKNOWN. A reading the run lacks is "
             "CRITICAL;\n"
             "               so is no downstream channel locked (one unlocked: WARNING).\n"
             "  -PROMETHEUS  Prometheus text format: modem_upstream_tx_dbmv,\n"
             "               modem_downstream_rx_dbmv, modem_downstream_mer_db,\n"
             "               modem_page_read{page}, modem_reading_age_seconds{page}; per channel\n"
             "               {channel_id,frequency_hz}: modem_downstream_channel_rx_dbmv,\n"
             "               _mer_db, _locked, _pre_rs_errors_total, _post_rs_errors_total,\n"
             "               modem_upstream_channel_tx_dbmv, _timeouts_total{timeout}\n"
             "  -JSON        one JSON object: per page read, source, age_seconds, readings, "
             "error,\n"
             "               channels\n"
             "  -VERBOSE     what the run did, on standard error\n"
             "  (none)       read the modem and keep the readings, print nothing\n"
             "Thresholds for -CHECK, in plugin range syntax ([@]start:end, ~ for minus infinity):\n"
             "  -TXWARN=35:51   -TXCRIT=30:54     TX, dBmV\n"
             "  -RXWARN=-7:7    -RXCRIT=-15:15    RX, dBmV\n"
             "  -MERWARN=33:    -MERCRIT=30:      MER, dB (these three on each channel too)\n"
             "  -UNCORRWARN=10  -UNCORRCRIT=100   uncorrectable codewords a minute in the window\n"
             "  -T3WARN=0       -T3CRIT=~:        T3 timeouts in the window\n"
             "  -T4WARN=~:      -T4CRIT=0         T4 timeouts in the window\n"
             "  -WINDOW=15      counter growth is judged over the last N minutes (1 to 60),\n"
             "                  from the history every run that reads a page adds to\n"
             "Environment:\n"
             "  MODEMPROBE_MODEM    host or host:port (port 1 to 65535) of the modem (built in: ") +
         BuiltInModemAddress() +
         ")\n"
         "  MODEMPROBE_TIMEOUT  seconds the whole run may take (default 10)\n"
         "  MODEMPROBE_MODEL    a model or family below: its pages only, no detection\n"
         "  MODEMPROBE_USER     user for a modem that asks for a login (default admin)\n"
         "  MODEMPROBE_PASSWORD its password; or MODEMPROBE_PASSWORD_FILE, a file holding it\n"
         "  MODEMPROBE_ACCEPT_CERT  the new certificate fingerprint an HTTPS modem may show\n"
         "                      in place of the one remembered (the first one seen is kept)\n"
         "Status pages: the built-in ones first; when they are not there, a family found\n"
         "by its pages and remembered for the address. Families (and other models):\n" +
         Wrapped(KnownNamesText(KnownModelNames()), "  ") +
         "A failed page reports its stored readings while either page was read within\n"
         "11 minutes; -PROMETHEUS serves them only while their own page was.\n"
         "A store that cannot be written is WARNING for -CHECK: no bridge, no growth judged.\n"
         "What each alarm means for the line and what to try: man modemprobe, READING THE\n"
         "ALARMS (on Windows: README.txt beside the exe).\n"
         "  --help, -help, -h, /?  this text;  --version, -version  the version\n"
         "  --models, -models  the models read, and what each needs\n";
}

std::string ModelsText() {
  // The built-in pages head the list as a family of their own that needs nothing, ahead of every
  // family from AllFamilies.
  std::string text =
      "Models modemprobe reads. MODEMPROBE_MODEL takes a family or a model, any case;\n"
      "without it the built-in pages are tried first, then the families in this order.\n"
      "A password (MODEMPROBE_PASSWORD or MODEMPROBE_PASSWORD_FILE) goes only to a\n"
      "modem that asks for it, and over HTTPS where its login is spoken there.\n"
      "  " +
      std::string(kBuiltInFamily) + ": the built-in pages\n    needs nothing\n";
  for (const Family& family : AllFamilies()) {
    std::string models;
    for (const std::string_view model : family.models) {
      // Models are joined with ", " and the first gets no separator; a family with no models
      // prints nothing after its name's colon.
      models += (models.empty() ? "" : ", ") + std::string(model);
    }
    // Each family takes two lines: its name with its models, then an indented line saying what it
    // needs.
    text += "  " + std::string(family.name) + ": " + models + "\n    needs " + Needs(family) + "\n";
  }
  return text;
}

// MODEMPROBE_VERSION is spliced in as text after the program name, and the result ends in a
// newline like the other texts.
std::string VersionText() { return std::string("modemprobe ") + MODEMPROBE_VERSION + "\n"; }
