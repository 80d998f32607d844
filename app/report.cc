/*
 * Picks the renderer for the chosen ReportMode and pairs its lines with their line end and exit
 * code. WriteReport then sends those lines through a ReportWriter.
 */
#include "app/report.h"

#include "app/report_writer.h"
#include "formats/json_report.h"
#include "formats/mrtg_report.h"
#include "formats/prometheus_report.h"

Report RenderReport(ReportMode mode, const CheckThresholds& thresholds, const RunRecord& record) {
  switch (mode) {
    case ReportMode::kNone:
      // With no lines, WriteReport only runs Finish on an empty buffer, which returns true even
      // when there is no standard output.
      return {{}, "\r\n", 0};
    case ReportMode::kSnr:
      return {MrtgReport(MrtgMode::kSnr, record.tx.value, record.rx.value, record.mer.value),
              "\r\n", 0};
    case ReportMode::kLevels:
      return {MrtgReport(MrtgMode::kLevels, record.tx.value, record.rx.value, record.mer.value),
              "\r\n", 0};
    case ReportMode::kCheck: {
      CheckOutcome check = CheckReport(record, thresholds);
      return {std::move(check.lines), "\n", check.exit_code};
    }
    case ReportMode::kPrometheus:
      return {PrometheusReport(record), "\n", 0};
    case ReportMode::kJson:
      return {{JsonReport(record)}, "\n", 0};
  }
  return {};
}

bool WriteReport(const Report& report, OutputSink* sink) {
  ReportWriter writer(sink, report.line_end);
  for (const std::string& line : report.lines) {
    // Stops at the first failed line; the writer refuses all later ones anyway.
    if (!writer.WriteLine(line)) return false;
  }
  return writer.Finish();
}
