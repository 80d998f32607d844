#include "formats/json_report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/run/run_record_cases.h"

namespace {

struct JsonCase {
  const char* name;
  RunRecord record;
  const char* expected;
};

TEST(JsonReportTest, RendersEachKindOfRun) {
  const JsonCase cases[] = {
      {"both pages read", record_cases::Fresh(),
       R"j({"upstream":{"read":true,"source":"page","age_seconds":0,"tx_dbmv":44.7,"error":null},)j"
       R"j("downstream":{"read":true,"source":"page","age_seconds":0,"rx_dbmv":-2.3,)j"
       R"j("mer_db":38.6,"error":null}})j"},
      {"downstream bridged from the store", record_cases::Stored(),
       R"j({"upstream":{"read":true,"source":"page","age_seconds":0,"tx_dbmv":44.7,"error":null},)j"
       R"j("downstream":{"read":false,"source":"stored","age_seconds":184.25,"rx_dbmv":-2.3,)j"
       R"j("mer_db":38.6,"error":"no readings in the page (HTTP 500)"}})j"},
      {"no connection, stale store", record_cases::FailedConnection(),
       R"j({"upstream":{"read":false,"source":"none","age_seconds":null,"tx_dbmv":null,)j"
       R"j("error":"no response: Failed to connect to 127.0.0.1 port 8080 after 0 ms: )j"
       R"j(Couldn't connect to server"},)j"
       R"j("downstream":{"read":false,"source":"none","age_seconds":null,"rx_dbmv":null,)j"
       R"j("mer_db":null,"error":"no response: Failed to connect to 127.0.0.1 port 8080 )j"
       R"j(after 0 ms: Couldn't connect to server"}})j"},
      {"error pages, nothing taken", record_cases::NoReadings(),
       R"j({"upstream":{"read":false,"source":"none","age_seconds":null,"tx_dbmv":null,)j"
       R"j("error":"no readings in the page (HTTP 404)"},)j"
       R"j("downstream":{"read":false,"source":"none","age_seconds":null,"rx_dbmv":null,)j"
       R"j("mer_db":null,"error":"no readings in the page (HTTP 404)"}})j"},
      {"cut downstream: levels without MER", record_cases::CutDownstream(),
       R"j({"upstream":{"read":true,"source":"page","age_seconds":0,"tx_dbmv":44.7,"error":null},)j"
       R"j("downstream":{"read":false,"source":"page","age_seconds":0,"rx_dbmv":-2.3,)j"
       R"j("mer_db":null,"error":"no readings in the page (HTTP 200, transfer closed with )j"
       R"j(9000 bytes remaining to read)"}})j"},
  };
  for (const JsonCase& c : cases) {
    EXPECT_EQ(JsonReport(c.record), c.expected) << c.name;
  }
}

TEST(JsonReportTest, HostileErrorTextStaysInsideItsString) {
  // An HTTP client's words may hold anything: quotes that would end the
  // string, a backslash, a line break that would end the line, and bytes of a
  // legacy code page.
  RunRecord record = record_cases::FailedConnection();
  record.upstream.fetch.error = std::string("say \"}\\\n\x01\x7f \xFC") + '\0' + "end";
  const std::string json = JsonReport(record);
  const std::string escaped = R"j("error":"no response: say \"}\\\u000a\u0001\u007f )j"
                              "\xEF\xBF\xBD"
                              R"j(\u0000end"},"downstream")j";
  EXPECT_NE(json.find(escaped), std::string::npos) << json;
}

}  // namespace
