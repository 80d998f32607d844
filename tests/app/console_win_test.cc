// Standard output and error through Windows handles: pipes, NUL, none.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "app/console.h"

namespace {

// Points a standard handle elsewhere for one test.
class StandardHandleSwap {
 public:
  // The current handle is saved before it is replaced, so the destructor can restore it; the
  // swapped-in handle is not closed here.
  StandardHandleSwap(DWORD which, HANDLE handle) : which_(which), saved_(GetStdHandle(which)) {
    SetStdHandle(which_, handle);
  }
  ~StandardHandleSwap() { SetStdHandle(which_, saved_); }

 private:
  DWORD which_;
  HANDLE saved_;
};

// An anonymous pipe whose ends close with it.
struct Pipe {
  // A null security attribute and a size of 0 give default, non-inheritable ends. If CreatePipe
  // fails, both ends stay null and the close calls skip them.
  Pipe() { CreatePipe(&read_end, &write_end, nullptr, 0); }
  ~Pipe() {
    CloseReadEnd();
    if (write_end != nullptr) CloseHandle(write_end);
  }
  void CloseReadEnd() {
    if (read_end != nullptr) CloseHandle(read_end);
    read_end = nullptr;
  }
  // A single ReadFile call reads up to |size| bytes and blocks until some arrive; the text is cut
  // to the count actually read.
  std::string Read(DWORD size) {
    std::string text(size, '\0');
    DWORD got = 0;
    ReadFile(read_end, text.data(), size, &got, nullptr);
    text.resize(got);
    return text;
  }
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
};

TEST(ConsoleWinTest, NoStandardOutputGivesNoSink) {
  // A null handle and INVALID_HANDLE_VALUE must both count as having no standard output.
  for (HANDLE handle : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    StandardHandleSwap swap(STD_OUTPUT_HANDLE, handle);
    EXPECT_EQ(OpenStandardOutput(), nullptr);
  }
}

TEST(ConsoleWinTest, APipeIsBufferedAndGetsEveryByte) {
  Pipe pipe;
  StandardHandleSwap swap(STD_OUTPUT_HANDLE, pipe.write_end);
  std::unique_ptr<OutputSink> output = OpenStandardOutput();
  ASSERT_NE(output, nullptr);
  EXPECT_FALSE(output->IsConsole());
  const std::string report = "38600\r\n0\r\n0\r\n0\r\n";
  EXPECT_TRUE(output->Write(report.data(), report.size()));
  // The read happens while the sink is still alive, so Write must have passed every byte to the
  // pipe before it returned.
  EXPECT_EQ(pipe.Read(64), report);
}

TEST(ConsoleWinTest, TheNullDeviceIsNoConsole) {
  HANDLE null_device =
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null_device, INVALID_HANDLE_VALUE);
  {
    StandardHandleSwap swap(STD_OUTPUT_HANDLE, null_device);
    std::unique_ptr<OutputSink> output = OpenStandardOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->IsConsole());
    EXPECT_TRUE(output->Write("0\r\n", 3));
  }
  CloseHandle(null_device);
}

TEST(ConsoleWinTest, AClosedPipeFailsTheWriteWithAReason) {
  Pipe pipe;
  // With no reader left, a write to the pipe fails, which lets the test check the error text.
  pipe.CloseReadEnd();
  StandardHandleSwap swap(STD_OUTPUT_HANDLE, pipe.write_end);
  std::unique_ptr<OutputSink> output = OpenStandardOutput();
  ASSERT_NE(output, nullptr);
  EXPECT_FALSE(output->Write("0\r\n", 3));
  const std::string reason = output->LastError();
  EXPECT_FALSE(reason.empty());
  // The reason must not end in a newline, so a caller can place it inside its own line.
  EXPECT_NE(reason.back(), '\n') << reason;
}

TEST(ConsoleWinTest, ErrorLinesEndWithCrLf) {
  Pipe pipe;
  StandardHandleSwap swap(STD_ERROR_HANDLE, pipe.write_end);
  WriteErrorLine("modemprobe: broken");
  // On Windows the line ends in CR LF, whereas the POSIX test expects LF alone.
  EXPECT_EQ(pipe.Read(64), "modemprobe: broken\r\n");
}

}  // namespace
