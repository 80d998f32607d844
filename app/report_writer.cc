#include "app/report_writer.h"

namespace {

// A file or a pipe gets the report in blocks of this size, the rest at the
// end.
constexpr std::size_t kBufferSize = 4096;

}  // namespace

ReportWriter::ReportWriter(OutputSink* sink, std::string_view line_end)
    : sink_(sink), line_end_(line_end) {}

bool ReportWriter::WriteLine(std::string_view line) {
  if (failed_) return false;
  if (sink_ == nullptr) {
    // No standard output: the first line is where that shows.
    failed_ = true;
    return false;
  }
  buffer_.append(line);
  buffer_.append(line_end_);
  // A console shows each line as soon as it is complete.
  if (sink_->IsConsole() || buffer_.size() >= kBufferSize) return Flush();
  return true;
}

bool ReportWriter::Finish() {
  if (failed_) return false;
  return Flush();
}

bool ReportWriter::Flush() {
  if (buffer_.empty()) return true;
  const bool written = sink_->Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  // After a failed write nothing more goes out, so the output never has a
  // hole in the middle.
  if (!written) failed_ = true;
  return written;
}
