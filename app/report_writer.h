// Writes report lines, each with its line end: at once to a console,
// buffered otherwise.
#pragma once

#include <string>
#include <string_view>

#include "app/console.h"

class ReportWriter {
 public:
  // The four-line report ends its lines with CR LF; other formats pass "\n".
  explicit ReportWriter(OutputSink* sink, std::string_view line_end = "\r\n");

  // False when the output failed (now or at an earlier line).
  bool WriteLine(std::string_view line);

  // Flushes what is buffered; false when that fails.
  bool Finish();

 private:
  bool Flush();

  OutputSink* sink_;
  std::string_view line_end_;
  std::string buffer_;
  bool failed_ = false;
};
