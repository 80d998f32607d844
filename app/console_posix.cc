#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/console.h"

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Writes all of |data| to |fd|, through partial writes and interruptions;
// the errno of the failure otherwise.
int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would otherwise spin forever.
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

class StandardOutput : public OutputSink {
 public:
  StandardOutput() : is_console_(isatty(kStandardOutput) == 1) {}

  bool IsConsole() const override { return is_console_; }

  bool Write(const char* data, std::size_t size) override {
    error_ = WriteAll(kStandardOutput, data, size);
    return error_ == 0;
  }

  std::string LastError() const override { return std::strerror(error_); }

 private:
  const bool is_console_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<OutputSink> OpenStandardOutput() {
  // A reader that goes away must give a failed write (EPIPE), not a kill.
  signal(SIGPIPE, SIG_IGN);
  if (fcntl(kStandardOutput, F_GETFD) == -1) return nullptr;
  return std::make_unique<StandardOutput>();
}

void WriteErrorLine(const std::string& line) {
  const std::string text = line + "\n";
  WriteAll(kStandardError, text.data(), text.size());
}
