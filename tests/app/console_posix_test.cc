#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/console.h"

namespace {

constexpr auto kChildTimeLimit = std::chrono::seconds(10);

// Closes a descriptor when it goes out of scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ~ScopedFd() { Reset(); }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read_end = std::make_unique<ScopedFd>(fds[0]);
      write_end = std::make_unique<ScopedFd>(fds[1]);
    }
  }
  std::unique_ptr<ScopedFd> read_end;
  std::unique_ptr<ScopedFd> write_end;
};

// The standard descriptors belong to the test runner, so each case runs in
// a child process with |fd| as its standard output; |body| returns the exit
// code, 0 for success.
pid_t StartChild(int fd, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (fd >= 0 && dup2(fd, STDOUT_FILENO) < 0) _exit(100);
    _exit(body());
  }
  return pid;
}

// The child's exit code, or -1 when it was killed or did not end in time.
int WaitChild(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kChildTimeLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads |fd| to its end, pausing now and then so the writer fills the pipe
// and blocks; stops after the time limit.
std::string ReadAll(int fd, bool slowly) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + kChildTimeLimit;
  char chunk[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait_for{fd, POLLIN, 0};
    if (poll(&wait_for, 1, 100) <= 0) continue;
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (slowly) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return text;
}

TEST(StandardOutputTest, ClosedPipeIsAFailedWriteNotAKill) {
  Pipe pipe;
  ASSERT_TRUE(pipe.read_end);
  pipe.read_end->Reset();
  const pid_t child = StartChild(pipe.write_end->get(), [] {
    std::unique_ptr<OutputSink> out = OpenStandardOutput();
    if (!out) return 1;
    if (out->IsConsole()) return 2;
    if (out->Write("0\r\n", 3)) return 3;
    if (out->LastError() != std::strerror(EPIPE)) return 4;
    return 0;
  });
  EXPECT_EQ(WaitChild(child), 0);
}

TEST(StandardOutputTest, ClosedStandardOutputGivesNoSink) {
  const pid_t child = StartChild(-1, [] {
    close(STDOUT_FILENO);
    return OpenStandardOutput() == nullptr ? 0 : 1;
  });
  EXPECT_EQ(WaitChild(child), 0);
}

TEST(StandardOutputTest, TerminalIsAConsole) {
  ScopedFd master(posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_GE(master.get(), 0);
  ASSERT_EQ(grantpt(master.get()), 0);
  ASSERT_EQ(unlockpt(master.get()), 0);
  ScopedFd terminal(open(ptsname(master.get()), O_RDWR | O_NOCTTY));
  ASSERT_GE(terminal.get(), 0);
  const pid_t child = StartChild(terminal.get(), [] {
    std::unique_ptr<OutputSink> out = OpenStandardOutput();
    return out && out->IsConsole() ? 0 : 1;
  });
  EXPECT_EQ(WaitChild(child), 0);
}

TEST(StandardOutputTest, InterruptedWritesDeliverEverything) {
  // A signal every millisecond interrupts the writes into a full pipe; the
  // reader must still get every byte once, in order.
  std::string report;
  for (int i = 0; report.size() < (1 << 20); ++i) report += std::to_string(i) + "\r\n";
  Pipe pipe;
  ASSERT_TRUE(pipe.read_end);
  const pid_t child = StartChild(pipe.write_end->get(), [&report] {
    struct sigaction interrupt = {};
    interrupt.sa_handler = [](int) {};  // no SA_RESTART: write returns early
    sigaction(SIGALRM, &interrupt, nullptr);
    const itimerval every_millisecond{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_millisecond, nullptr);
    std::unique_ptr<OutputSink> out = OpenStandardOutput();
    return out && out->Write(report.data(), report.size()) ? 0 : 1;
  });
  pipe.write_end->Reset();
  const std::string received = ReadAll(pipe.read_end->get(), /*slowly=*/true);
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_EQ(received.size(), report.size());
  EXPECT_TRUE(received == report) << "the bytes arrived altered";
}

TEST(StandardErrorTest, WritesTheLineWithANewline) {
  Pipe pipe;
  ASSERT_TRUE(pipe.read_end);
  const int error_end = pipe.write_end->get();
  const pid_t child = StartChild(-1, [error_end] {
    if (dup2(error_end, STDERR_FILENO) < 0) return 1;
    WriteErrorLine("modemprobe: cannot write");
    return 0;
  });
  pipe.write_end->Reset();
  EXPECT_EQ(ReadAll(pipe.read_end->get(), /*slowly=*/false), "modemprobe: cannot write\n");
  EXPECT_EQ(WaitChild(child), 0);
}

}  // namespace
