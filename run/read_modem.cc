#include "run/read_modem.h"

#include "modem/body_decoding.h"
#include "modem/channel_reader.h"
#include "modem/modem_address.h"
#include "modem/readers.h"
#include "run/counter_growth.h"
#include "store/bridge.h"
#include "store/counter_baseline.h"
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

// The counters of a page's channels that have an id, as a baseline read now.
template <typename Channel, typename Counters>
CounterBaseline CountersOf(const ChannelTable<Channel>& table, DateTime now, Counters counters) {
  CounterBaseline baseline;
  baseline.read_at = now;
  for (const Channel& channel : table.channels) {
    if (!channel.channel_id) continue;
    CounterBaseline::Channel kept;
    kept.channel_id = *channel.channel_id;
    kept.counters = counters(channel);
    if (kept.counters[0] || kept.counters[1]) baseline.channels.push_back(kept);
  }
  return baseline;
}

// Judges a page's counters against the baseline of the last run that read
// them and makes them the new one. A page without counters keeps the old.
CounterGrowth RenewBaseline(Registry& registry, const char* name, const CounterBaseline& now) {
  if (now.channels.empty()) return {CounterGrowth::State::kNoCounters};
  TRegistryBaseline baseline(registry, name);
  const CounterGrowth growth = GrowthSince(baseline.Value, now);
  baseline.Value = now;
  baseline.Save();
  return growth;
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
      RenewBaseline(context.registry, "UpstreamCounters",
                    CountersOf(record.upstream_channels, now, [](const UpstreamChannel& channel) {
                      return std::array<std::optional<std::uint64_t>, 2>{channel.timeouts[2],
                                                                         channel.timeouts[3]};
                    }));
  record.downstream_growth = RenewBaseline(
      context.registry, "DownstreamCounters",
      CountersOf(record.downstream_channels, now, [](const DownstreamChannel& channel) {
        return std::array<std::optional<std::uint64_t>, 2>{channel.post_rs_errors,
                                                           channel.pre_rs_errors};
      }));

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
