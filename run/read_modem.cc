#include "run/read_modem.h"

#include "modem/body_decoding.h"
#include "modem/channel_reader.h"
#include "modem/modem_address.h"
#include "modem/readers.h"
#include "run/counter_window.h"
#include "store/bridge.h"
#include "store/counter_history.h"
#include "store/page_times.h"

namespace {

// Where reading |index| of a page came from, once the bridge has acted. A
// stand-in for a value the store never held is only its default 0.
ReadingSource SourceOf(const BridgeDecision& bridge, int index, std::int32_t cells) {
  if (bridge.replaced[index]) {
    return bridge.held[index] ? ReadingSource::kStored : ReadingSource::kNone;
  }
  return cells > 0 ? ReadingSource::kPage : ReadingSource::kNone;
}

// Whether a reading from |source| is the line's state now: from the page,
// or stored and its own page read within the bridge's window.
bool IsCurrent(ReadingSource source, const StoredAge& age) {
  constexpr double kWindowSeconds = static_cast<double>(FreshnessWindow * kSecondsPerDay);
  if (source == ReadingSource::kPage) return true;
  return source == ReadingSource::kStored && age.state == StoredAge::State::kKnown &&
         age.seconds < kWindowSeconds;
}

// The counters of a page's channels, keyed by id and frequency.
ChannelCounters CountersOf(const UpstreamChannel& channel) {
  ChannelCounters counters;
  counters.t3_timeouts = channel.timeouts[2];
  counters.t4_timeouts = channel.timeouts[3];
  return counters;
}

ChannelCounters CountersOf(const DownstreamChannel& channel) {
  ChannelCounters counters;
  counters.post_rs_errors = channel.post_rs_errors;
  counters.pre_rs_errors = channel.pre_rs_errors;
  return counters;
}

template <typename Channel>
std::vector<ChannelSample> SampleOf(const ChannelTable<Channel>& table) {
  std::vector<ChannelSample> sample;
  for (const Channel& channel : table.channels) {
    ChannelSample kept;
    kept.channel = {channel.channel_id.value_or(0), channel.frequency_hz.value_or(0)};
    kept.counters = CountersOf(channel);
    const bool has_counter = kept.counters.t3_timeouts || kept.counters.t4_timeouts ||
                             kept.counters.post_rs_errors || kept.counters.pre_rs_errors;
    if (has_counter && (channel.channel_id || channel.frequency_hz)) sample.push_back(kept);
  }
  return sample;
}

// Adds this run's counters of a page, if it gave any, to the page's history
// in one save, and judges the window from the history.
template <typename Channel>
GrowthRecord KeepHistory(const RunContext& context, const char* name,
                         const ChannelTable<Channel>& table, DateTime now, PageRecord& page) {
  GrowthRecord record;
  record.value_name = name;
  TRegistryHistory history(context.registry, name);
  const std::vector<ChannelSample> sample = SampleOf(table);
  if (!sample.empty()) {
    AddSample(history.Value, context.modem_host, now, sample);
    history.Save();
    if (!history.Saved) page.failed_saves.push_back(name);
  }
  const CounterHistory& kept = history.Value;
  // Another modem's history says nothing about this one.
  if (kept.modem != context.modem_host) return record;
  record.has_history = true;
  record.samples = kept.steps.size() + 1;
  const DateTime last = kept.steps.empty() ? kept.start : kept.steps.back().end;
  record.history_seconds = static_cast<double>((last - kept.start) * kSecondsPerDay);
  record.window = JudgeWindow(kept, now, context.window_minutes);
  return record;
}

}  // namespace

RunRecord ReadModem(const RunContext& context) {
  RunRecord record;
  Bridge bridge(context.registry, context.clock);  // point A
  PageTimes page_times(context.registry, context.clock, bridge.LoadedLastReport());
  record.store_location = bridge.StoreLocation();
  CellCounts cells;

  // One list and one buffer serve both pages in turn; both are gone by the
  // time the record is returned.
  TextLines lines;
  ByteBuffer buffer;

  PageRecord& up = record.upstream;
  up.url = PageUrl(context.modem_host, kUpstreamPath);
  up.fetch = context.fetcher.FetchPage(up.url, buffer, context.upstream_deadline);
  if (up.fetch.responded) {
    DecodeBody(buffer, lines);
    up.read = ReadUpstream(lines, record.tx.value, context.decimal_separator, &cells);
    // The averages take a cut body as it is; a channel or a counter only
    // counts from a whole one.
    if (up.fetch.whole) {
      record.upstream_channels = ReadUpstreamChannels(lines, context.decimal_separator);
    }
  }
  up.bridge = bridge.AfterUpstream(up.read, record.tx.value);  // point B
  up.stored_age = page_times.AfterUpstream(up.read);

  lines.clear();
  buffer.clear();
  PageRecord& down = record.downstream;
  down.url = PageUrl(context.modem_host, kDownstreamPath);
  down.fetch = context.fetcher.FetchPage(down.url, buffer, context.downstream_deadline);
  if (down.fetch.responded) {
    DecodeBody(buffer, lines);
    down.read =
        ReadDownstream(lines, record.rx.value, record.mer.value, context.decimal_separator, &cells);
    if (down.fetch.whole) {
      record.downstream_channels = ReadDownstreamChannels(lines, context.decimal_separator);
    }
  }
  down.bridge = bridge.AfterDownstream(down.read, record.rx.value, record.mer.value);  // point C
  down.stored_age = page_times.AfterDownstream(down.read);

  const DateTime now = context.clock.NowUTC();
  record.upstream_growth =
      KeepHistory(context, "UpstreamHistory", record.upstream_channels, now, up);
  record.downstream_growth =
      KeepHistory(context, "DownstreamHistory", record.downstream_channels, now, down);

  // A store that cannot be written keeps neither bridge nor history.
  for (PageRecord* page : {&up, &down}) {
    page->failed_saves.insert(page->failed_saves.begin(), page->bridge.failed_saves.begin(),
                              page->bridge.failed_saves.end());
    if (!page->failed_saves.empty()) page->save_error = "the store cannot be written";
  }

  record.tx.cells = cells.tx;
  record.rx.cells = cells.rx;
  record.mer.cells = cells.mer;
  record.tx.source = SourceOf(up.bridge, 0, cells.tx);
  record.rx.source = SourceOf(down.bridge, 0, cells.rx);
  record.mer.source = SourceOf(down.bridge, 1, cells.mer);
  record.tx.current = IsCurrent(record.tx.source, up.stored_age);
  record.rx.current = IsCurrent(record.rx.source, down.stored_age);
  record.mer.current = IsCurrent(record.mer.source, down.stored_age);
  return record;
}
