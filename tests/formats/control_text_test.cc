// Text a page or an HTTP client wrote, with control characters in it: none
// reaches a terminal through -VERBOSE or -CHECK, or stays raw in -JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/check_report.h"
#include "formats/json_report.h"
#include "formats/verbose_report.h"
#include "tests/run/run_record_cases.h"

namespace {

// CSI and NEL as UTF-8, ESC, then a raw CSI byte and a raw NEL byte (a page
// in a legacy code page), then a character just past C1.
const std::string kText =
    "Q\xC2\x9B"
    "31m\xC2\x85\x1b[0m\x9B\x85 \xC2\xA0!";

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ControlTextTest, NoControlCharacterReachesTheTerminal) {
  RunRecord record = record_cases::WithChannels();
  record.downstream_channels.channels[0].modulation = kText;
  record.upstream =
      record_cases::FailedPage(record_cases::kUpstreamUrl, {false, 0, 0, 0.001, kText, false, ""},
                               false, record_cases::NeverStored(), 0);

  const std::string verbose = Joined(VerboseLines(record));
  EXPECT_NE(verbose.find("Q\\x9b31m\\x85\\x1b[0m\\x9b\\x85 \xC2\xA0!"), std::string::npos)
      << verbose;
  const std::string check = CheckReport(record, DefaultCheckThresholds()).lines.at(0);
  EXPECT_NE(check.find("Q 31m  [0m\xEF\xBF\xBD\xEF\xBF\xBD \xC2\xA0!"), std::string::npos) << check;
  const std::string json = JsonReport(record);
  EXPECT_NE(json.find(R"(Q\u009b31m\u0085\u001b[0m)"
                      "\xEF\xBF\xBD\xEF\xBF\xBD \xC2\xA0!"),
            std::string::npos)
      << json;

  // No C0 control but the line ends, no DEL, no C1 control, raw or as UTF-8.
  for (const std::string& output : {verbose, check, json}) {
    for (std::size_t i = 0; i < output.size(); ++i) {
      const auto byte = static_cast<unsigned char>(output[i]);
      EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7f) << i << " in " << output;
      EXPECT_FALSE(byte >= 0x80 && byte <= 0x9f && (i == 0 || output[i - 1] == '\xC2'))
          << i << " in " << output;
    }
  }
}

}  // namespace
