// Writes report lines with CR LF: at once to a console, buffered otherwise.
#pragma once

#include <string>
#include <string_view>

#include "report/console.h"

class ReportWriter {
 public:
  explicit ReportWriter(OutputSink* sink);

  // False when the output failed (now or at an earlier line).
  bool WriteLine(std::string_view line);

  // Flushes what is buffered; false when that fails.
  bool Finish();

 private:
  bool Flush();

  OutputSink* sink_;
  std::string buffer_;
  bool failed_ = false;
};
