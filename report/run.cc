#include "report/run.h"

#include "modem/body_decoding.h"
#include "modem/modem_address.h"
#include "modem/readers.h"
#include "report/report_lines.h"
#include "store/bridge.h"

Readings ReadModem(const RunContext& context) {
  Readings readings;
  Bridge bridge(context.registry, context.clock);  // point A

  // One list and one buffer serve both pages in turn; both are gone by the
  // time the report is written.
  TextLines lines;
  ByteBuffer buffer;

  bool outcome = false;
  if (context.fetcher.FetchPage(PageUrl(context.modem_host, kUpstreamPath), buffer)) {
    DecodeBody(buffer, lines);
    outcome = ReadUpstream(lines, readings.tx, context.decimal_separator);
  }
  bridge.AfterUpstream(outcome, readings.tx);  // point B

  lines.clear();
  buffer.clear();
  outcome = false;
  if (context.fetcher.FetchPage(PageUrl(context.modem_host, kDownstreamPath), buffer)) {
    DecodeBody(buffer, lines);
    outcome = ReadDownstream(lines, readings.rx, readings.mer, context.decimal_separator);
  }
  bridge.AfterDownstream(outcome, readings.rx, readings.mer);  // point C

  return readings;
}

bool RunReport(const RunContext& context, const Parameters& parameters, ReportWriter& out) {
  const Readings readings = ReadModem(context);
  for (const std::string& line :
       ReportLines(ChooseReportMode(parameters), readings.tx, readings.rx, readings.mer)) {
    if (!out.WriteLine(line)) return false;
  }
  return out.Finish();
}
