/*
 * Tests that ReportWriter sends each line with a CR LF ending straight to a console sink, but
 * gathers lines for a file or pipe sink into one write made at Finish or when its buffer fills.
 * After the first failed write, every later WriteLine and Finish returns false without touching
 * the sink again. FakeSink records each attempted write apart from the bytes it accepted, so the
 * tests can count writes as well as check the text.
 */
#include "app/report_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Records every write; fails the write numbered |fail_at| (from 0) and all
// after it.
class FakeSink : public OutputSink {
 public:
  FakeSink(bool console, int fail_at = -1) : console_(console), fail_at_(fail_at) {}

  bool IsConsole() const override { return console_; }

  bool Write(const char* data, std::size_t size) override {
    attempts_.emplace_back(data, size);
    // attempts_.size() - 1 is this write's number, so fail_at 0 fails the very first write and -1
    // never fails.
    if (fail_at_ >= 0 && static_cast<int>(attempts_.size()) > fail_at_) return false;
    written_.append(data, size);
    return true;
  }

  std::string LastError() const override { return "broken pipe"; }

  const std::vector<std::string>& attempts() const { return attempts_; }
  const std::string& written() const { return written_; }

 private:
  const bool console_;
  const int fail_at_;
  std::vector<std::string> attempts_;
  std::string written_;
};

const std::vector<std::string> kReport = {"38600", "0", "0", "0"};
// kReport as the writer must emit it, each line ending in CR LF.
const char kReportText[] = "38600\r\n0\r\n0\r\n0\r\n";

bool WriteAll(ReportWriter& writer, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!writer.WriteLine(line)) return false;
  }
  return true;
}

TEST(ReportWriterTest, ConsoleGetsEachLineAtOnce) {
  FakeSink sink(/*console=*/true);
  ReportWriter writer(&sink);
  ASSERT_TRUE(writer.WriteLine("38600"));
  EXPECT_EQ(sink.attempts(), std::vector<std::string>({"38600\r\n"}));
  ASSERT_TRUE(WriteAll(writer, {"0", "0", "0"}));
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(sink.attempts().size(), 4u);
  EXPECT_EQ(sink.written(), kReportText);
}

TEST(ReportWriterTest, FileOrPipeGetsOneWriteAtTheEnd) {
  FakeSink sink(/*console=*/false);
  ReportWriter writer(&sink);
  ASSERT_TRUE(WriteAll(writer, kReport));
  EXPECT_TRUE(sink.attempts().empty());
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(sink.attempts(), std::vector<std::string>({kReportText}));
}

TEST(ReportWriterTest, FullBufferIsWrittenBeforeTheEnd) {
  FakeSink sink(/*console=*/false);
  ReportWriter writer(&sink);
  const std::string line(1000, 'x');
  int lines = 0;
  // The cap of 100 lines of 1000 bytes ends the loop if the buffer never fills; a first write
  // shows that it did.
  while (sink.attempts().empty() && lines < 100) {
    ASSERT_TRUE(writer.WriteLine(line));
    ++lines;
  }
  ASSERT_EQ(sink.attempts().size(), 1u) << "the buffer never filled";
  ASSERT_TRUE(writer.WriteLine("tail"));
  EXPECT_TRUE(writer.Finish());
  ASSERT_EQ(sink.attempts().size(), 2u);
  EXPECT_EQ(sink.attempts()[1], "tail\r\n");
  // Each long line adds 1002 bytes with its CR LF and "tail" adds 6, so nothing was lost or
  // written twice across the two writes.
  EXPECT_EQ(sink.written().size(), lines * (line.size() + 2) + 6);
}

TEST(ReportWriterTest, FailureAtTheFirstLineStopsTheRest) {
  FakeSink sink(/*console=*/true, /*fail_at=*/0);
  ReportWriter writer(&sink);
  EXPECT_FALSE(writer.WriteLine("38600"));
  EXPECT_FALSE(writer.WriteLine("0"));
  EXPECT_FALSE(writer.Finish());
  // The failed first write stays the only attempt; later calls do not retry it.
  EXPECT_EQ(sink.attempts().size(), 1u);
  EXPECT_EQ(sink.written(), "");
}

TEST(ReportWriterTest, FailureWhileFlushingAtTheEndIsReported) {
  FakeSink sink(/*console=*/false, /*fail_at=*/0);
  ReportWriter writer(&sink);
  ASSERT_TRUE(WriteAll(writer, kReport));
  EXPECT_FALSE(writer.Finish());
  EXPECT_FALSE(writer.WriteLine("0"));
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(sink.attempts().size(), 1u);
}

TEST(ReportWriterTest, NoOutputFailsAtTheFirstLineOnly) {
  // Without a sink, Finish succeeds only if no line was ever asked for.
  ReportWriter silent(nullptr);
  EXPECT_TRUE(silent.Finish()) << "a run without a switch writes nothing";

  ReportWriter writer(nullptr);
  EXPECT_FALSE(writer.WriteLine("0"));
  EXPECT_FALSE(writer.Finish());
}

}  // namespace
