// Standard output as the platform gives it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // True when the output is a console (written line by line), false for a
  // file or a pipe (buffered).
  virtual bool IsConsole() const = 0;

  // Writes all of |data|; false on any failure.
  virtual bool Write(const char* data, std::size_t size) = 0;

  // Why the last write failed, for the one line on standard error.
  virtual std::string LastError() const = 0;
};

// Prepares the process for output (a closed pipe must give a failed write,
// not a kill) and returns standard output; null when there is none.
std::unique_ptr<OutputSink> OpenStandardOutput();

// Writes one line to standard error, best effort.
void WriteErrorLine(const std::string& line);
