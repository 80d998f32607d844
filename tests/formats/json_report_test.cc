/*
 * Checks that JsonReport renders a RunRecord as one compact JSON object in a fixed key order,
 * comparing whole documents for the stock records from record_cases and fragments for channel
 * lists and escaped error text. Missing levels, ages and errors are written as null rather than
 * dropped, so every run shown has the same set of keys. Each test builds its own records and
 * shares no state.
 */
#include "formats/json_report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/run/run_record_cases.h"

namespace {

// One table row: the name labels a failure, record is the input and expected is the exact
// document, so any change in key order, spacing or number text fails the row.
struct JsonCase {
  const char* name;
  RunRecord record;
  const char* expected;
};

// The rows differ in read, source and age_seconds: a page read this run has age 0; a downstream
// bridged from the store keeps the stored levels with read false, the stored age and the page's
// error; a failed fetch gives source none with null levels. The cut downstream page still yields
// rx_dbmv while mer_db is null.
TEST(JsonReportTest, RendersEachKindOfRun) {
  const JsonCase cases[] = {
      {"both pages read", record_cases::Fresh(),
       R"j({"family":null,"login":null,"certificate":null,"upstream":{"read":true,"source":"page","age_seconds":0,"tx_dbmv":44.7,"error":null,"channels":[]},)j"
       R"j("downstream":{"read":true,"source":"page","age_seconds":0,"rx_dbmv":-2.3,)j"
       R"j("mer_db":38.6,"error":null,"channels":[]}})j"},
      {"downstream bridged from the store", record_cases::Stored(),
       R"j({"family":null,"login":null,"certificate":null,"upstream":{"read":true,"source":"page","age_seconds":0,"tx_dbmv":44.7,"error":null,"channels":[]},)j"
       R"j("downstream":{"read":false,"source":"stored","age_seconds":184.25,"rx_dbmv":-2.3,)j"
       R"j("mer_db":38.6,"error":"no readings in the page (HTTP 500)","channels":[]}})j"},
      {"no connection, stale store", record_cases::FailedConnection(),
       R"j({"family":null,"login":null,"certificate":null,"upstream":{"read":false,"source":"none","age_seconds":null,"tx_dbmv":null,)j"
       R"j("error":"no response: Failed to connect to 127.0.0.1 port 8080 after 0 ms: )j"
       R"j(Couldn't connect to server","channels":[]},)j"
       R"j("downstream":{"read":false,"source":"none","age_seconds":null,"rx_dbmv":null,)j"
       R"j("mer_db":null,"error":"no response: Failed to connect to 127.0.0.1 port 8080 )j"
       R"j(after 0 ms: Couldn't connect to server","channels":[]}})j"},
      {"error pages, nothing taken", record_cases::NoReadings(),
       R"j({"family":null,"login":null,"certificate":null,"upstream":{"read":false,"source":"none","age_seconds":null,"tx_dbmv":null,)j"
       R"j("error":"no readings in the page (HTTP 404)","channels":[]},)j"
       R"j("downstream":{"read":false,"source":"none","age_seconds":null,"rx_dbmv":null,)j"
       R"j("mer_db":null,"error":"no readings in the page (HTTP 404)","channels":[]}})j"},
      {"cut downstream: levels without MER", record_cases::CutDownstream(),
       R"j({"family":null,"login":null,"certificate":null,"upstream":{"read":true,"source":"page","age_seconds":0,"tx_dbmv":44.7,"error":null,"channels":[]},)j"
       R"j("downstream":{"read":false,"source":"page","age_seconds":0,"rx_dbmv":-2.3,)j"
       R"j("mer_db":null,"error":"no readings in the page (HTTP 200, transfer closed with )j"
       R"j(9000 bytes remaining to read)","channels":[]}})j"},
  };
  // EXPECT rather than ASSERT, so every row is checked in one run, and the streamed name tells
  // which one failed.
  for (const JsonCase& c : cases) {
    EXPECT_EQ(JsonReport(c.record), c.expected) << c.name;
  }
}

// Only fragments are matched, so the surrounding keys do not matter; the upstream fragment ends
// with ]} and the downstream one with ]}}, which closes the whole document.
TEST(JsonReportTest, ChannelsInPageOrderWithNullForWhatThePageDoesNotHold) {
  const std::string json = JsonReport(record_cases::WithChannels());
  // t2_timeouts is null while its neighbours are numbers, and t4 is the largest 64-bit unsigned
  // value, printed in full.
  EXPECT_NE(
      json.find(R"j("tx_dbmv":44.7,"error":null,"channels":[)j"
                R"j({"kind":"sc-qam","channel_id":3,"frequency_hz":25800000,"modulation":"ATDMA",)j"
                R"j("tx_dbmv":44.7,"t1_timeouts":0,"t2_timeouts":null,"t3_timeouts":2,)j"
                R"j("t4_timeouts":18446744073709551615}]})j"),
      std::string::npos)
      << json;
  // Channel 2 holds only an id and an unlocked state: every reading is null, frequency_hz
  // included, while locked is false rather than null. 4294967297 is 2^32 + 1, so the counter must
  // not pass through 32 bits.
  EXPECT_NE(
      json.find(
          R"j("channels":[{"kind":"sc-qam","channel_id":1,"frequency_hz":591000000,"locked":true,)j"
          R"j("modulation":"256QAM","rx_dbmv":-2.3,"mer_db":38.6,)j"
          R"j("pre_rs_errors":4294967297,"post_rs_errors":12},)j"
          R"j({"kind":"sc-qam","channel_id":2,"frequency_hz":null,"locked":false,"modulation":null,)j"
          R"j("rx_dbmv":null,"mer_db":null,"pre_rs_errors":null,)j"
          R"j("post_rs_errors":null}]}})j"),
      std::string::npos)
      << json;
}

TEST(JsonReportTest, HostileErrorTextStaysInsideItsString) {
  // An HTTP client's words may hold anything: quotes that would end the
  // string, a backslash, a line break that would end the line, and bytes of a
  // legacy code page.
  RunRecord record = record_cases::FailedConnection();
  // The string is joined around '\0' so that the NUL and the text after it stay in the error; a
  // literal alone would end at the NUL.
  record.upstream.fetch.error = std::string("say \"}\\\n\x01\x7f \xFC") + '\0' + "end";
  const std::string json = JsonReport(record);
  const std::string escaped = R"j("error":"no response: say \"}\\\u000a\u0001\u007f )j"
                              "\xEF\xBF\xBD"
                              R"j(\u0000end","channels":[]},"downstream")j";
  EXPECT_NE(json.find(escaped), std::string::npos) << json;
}

}  // namespace
