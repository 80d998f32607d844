// Throughput of what one run does with each page body: decoding it into lines
// and reading the table out of them, as averages and channel by channel, on
// pages from 4 KiB to 64 MiB. The cost
// per byte should stay flat as pages grow.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <map>
#include <tuple>

#include "bench/status_pages.h"
#include "modem/body_decoding.h"
#include "modem/channel_reader.h"
#include "modem/readers.h"
#include "modem/types.h"

namespace {

constexpr char kDecimalSeparator = '.';
constexpr std::size_t kSmallestPage = 4 << 10;
constexpr std::size_t kLargestPage = 64 << 20;

// Generating a 64 MiB page takes longer than reading it; keep the last few.
const ByteBuffer& Page(PageKind kind, PageEncoding encoding, std::size_t size) {
  static std::map<std::tuple<PageKind, PageEncoding, std::size_t>, ByteBuffer> pages;
  const auto key = std::make_tuple(kind, encoding, size);
  auto found = pages.find(key);
  if (found != pages.end()) return found->second;
  if (pages.size() >= 2) pages.clear();
  return pages.emplace(key, MakeStatusPage(kind, encoding, size)).first->second;
}

// Bytes per second, and its inverse: the cost of one byte.
void CountBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["per_byte"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_DecodeBody(benchmark::State& state, PageEncoding encoding) {
  const ByteBuffer& body =
      Page(PageKind::kDownstream, encoding, static_cast<std::size_t>(state.range(0)));
  // The list keeps its capacity from one decoding to the next; sizing it
  // once up front keeps that one-off growth out of the figures.
  TextLines lines;
  DecodeBody(body, lines);
  for (auto _ : state) {
    DecodeBody(body, lines);
    benchmark::DoNotOptimize(lines.text_size());
  }
  if (lines.empty()) state.SkipWithError("the page decoded to no lines");
  CountBytes(state, body.size());
}

void BM_ReadUpstream(benchmark::State& state) {
  const ByteBuffer& body =
      Page(PageKind::kUpstream, PageEncoding::kAnsi, static_cast<std::size_t>(state.range(0)));
  TextLines lines;
  DecodeBody(body, lines);
  bool read = false;
  for (auto _ : state) {
    Reading tx;
    read = ReadUpstream(lines, tx, kDecimalSeparator);
    benchmark::DoNotOptimize(tx);
  }
  if (!read) state.SkipWithError("no transmit level on the page");
  CountBytes(state, body.size());
}

void BM_ReadDownstream(benchmark::State& state) {
  const ByteBuffer& body =
      Page(PageKind::kDownstream, PageEncoding::kAnsi, static_cast<std::size_t>(state.range(0)));
  TextLines lines;
  DecodeBody(body, lines);
  bool read = false;
  for (auto _ : state) {
    Reading rx, mer;
    read = ReadDownstream(lines, rx, mer, kDecimalSeparator);
    benchmark::DoNotOptimize(rx);
    benchmark::DoNotOptimize(mer);
  }
  if (!read) state.SkipWithError("no receive level or MER on the page");
  CountBytes(state, body.size());
}

// Per-channel rows of a page: how many channels it gave.
std::size_t ReadChannels(PageKind kind, const TextLines& lines) {
  return kind == PageKind::kUpstream
             ? ReadUpstreamChannels(lines, kDecimalSeparator).channels.size()
             : ReadDownstreamChannels(lines, kDecimalSeparator).channels.size();
}

void BM_ReadChannels(benchmark::State& state, PageKind kind) {
  const ByteBuffer& body =
      Page(kind, PageEncoding::kAnsi, static_cast<std::size_t>(state.range(0)));
  TextLines lines;
  DecodeBody(body, lines);
  std::size_t channels = 0;
  for (auto _ : state) {
    channels = ReadChannels(kind, lines);
    benchmark::DoNotOptimize(channels);
  }
  if (channels == 0) state.SkipWithError("no channel on the page");
  CountBytes(state, body.size());
}

// What the run does with one body: a fresh line list, decoded and read by
// the averages, and by the channel reader too when |with_channels|.
void BM_DecodeAndRead(benchmark::State& state, PageKind kind, bool with_channels) {
  const ByteBuffer& body =
      Page(kind, PageEncoding::kAnsi, static_cast<std::size_t>(state.range(0)));
  bool read = false;
  for (auto _ : state) {
    TextLines lines;
    DecodeBody(body, lines);
    Reading tx, rx, mer;
    read = kind == PageKind::kUpstream ? ReadUpstream(lines, tx, kDecimalSeparator)
                                       : ReadDownstream(lines, rx, mer, kDecimalSeparator);
    if (with_channels) read = ReadChannels(kind, lines) > 0 && read;
    benchmark::DoNotOptimize(read);
  }
  if (!read) state.SkipWithError("the page gave no reading");
  CountBytes(state, body.size());
}

// A warm-up round first, so the figures are the code's and not the first
// touch of the heap's pages.
void PageSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(16)
      ->Range(kSmallestPage, kLargestPage)
      ->MinWarmUpTime(0.1)
      ->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_DecodeBody, ansi, PageEncoding::kAnsi)->Apply(PageSizes);
BENCHMARK_CAPTURE(BM_DecodeBody, utf8, PageEncoding::kUtf8WithMark)->Apply(PageSizes);
BENCHMARK_CAPTURE(BM_DecodeBody, utf16le, PageEncoding::kUtf16LittleEndian)->Apply(PageSizes);
BENCHMARK(BM_ReadUpstream)->Apply(PageSizes);
BENCHMARK(BM_ReadDownstream)->Apply(PageSizes);
BENCHMARK_CAPTURE(BM_ReadChannels, upstream, PageKind::kUpstream)->Apply(PageSizes);
BENCHMARK_CAPTURE(BM_ReadChannels, downstream, PageKind::kDownstream)->Apply(PageSizes);
BENCHMARK_CAPTURE(BM_DecodeAndRead, upstream, PageKind::kUpstream, false)->Apply(PageSizes);
BENCHMARK_CAPTURE(BM_DecodeAndRead, downstream, PageKind::kDownstream, false)->Apply(PageSizes);
BENCHMARK_CAPTURE(BM_DecodeAndRead, upstream_with_channels, PageKind::kUpstream, true)
    ->Apply(PageSizes);
BENCHMARK_CAPTURE(BM_DecodeAndRead, downstream_with_channels, PageKind::kDownstream, true)
    ->Apply(PageSizes);

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays in the heap for the next iteration instead of going
  // back to the kernel, so every iteration after the warm-up measures the
  // code and not page faults (which a run pays once per page it touches, and
  // which are dear in a virtual machine).
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
