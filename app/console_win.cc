// Standard output and standard error as Windows handles.
#include <windows.h>

#include <climits>
#include <memory>
#include <string>

#include "app/console.h"

namespace {

// The system's text for |error|, without the line break FormatMessage ends
// it with.
std::string ErrorText(DWORD error) {
  char* message = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string text;
  if (length > 0 && message != nullptr) text.assign(message, length);
  if (message != nullptr) LocalFree(message);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  if (text.empty()) text = "system error " + std::to_string(error);
  return text;
}

// Writes all of |data| to |handle|, looping over partial writes. Sets |error|
// when a write fails.
bool WriteAll(HANDLE handle, const char* data, std::size_t size, DWORD& error) {
  while (size > 0) {
    const DWORD piece = size > INT_MAX ? INT_MAX : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, piece, &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    if (written == 0) {
      // Nothing taken and no error: treat as a failure rather than spin.
      error = ERROR_WRITE_FAULT;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

class StandardOutput : public OutputSink {
 public:
  explicit StandardOutput(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    // A character device that is not a console (NUL) takes no console mode.
    is_console_ = GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
  }

  bool IsConsole() const override { return is_console_; }

  bool Write(const char* data, std::size_t size) override {
    return WriteAll(handle_, data, size, last_error_);
  }

  std::string LastError() const override { return ErrorText(last_error_); }

 private:
  // The process's standard handle: not ours to close.
  HANDLE handle_;
  bool is_console_ = false;
  DWORD last_error_ = ERROR_SUCCESS;
};

}  // namespace

std::unique_ptr<OutputSink> OpenStandardOutput() {
  // Windows has no signal for a closed pipe; the write simply fails.
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<StandardOutput>(handle);
}

void WriteErrorLine(const std::string& line) {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\r\n";
  DWORD error = ERROR_SUCCESS;
  WriteAll(handle, text.data(), text.size(), error);
}
