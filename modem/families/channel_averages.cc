#include "modem/families/channel_averages.h"

#include <charconv>
#include <optional>

#include "modem/number_conversion.h"
#include "modem/reading_sum.h"

namespace {

template <typename Channel>
bool Counts(const Channel& channel) {
  return channel.kind == ChannelKind::kScQam && channel.locked != false;
}

// |value| as the decimal a person reads for it (the shortest that reads back
// to the same 32 bits, as -VERBOSE and -JSON print each channel), in
// extended precision: the cell's own number for any cell of up to six
// significant digits.
Extended PersonsValue(Reading value) {
  char text[64];
  const std::to_chars_result shortest =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general);
  Extended extended = value;
  if (shortest.ec == std::errc()) {
    TextToExtended(std::string_view(text, shortest.ptr - text), '.', extended);
  }
  return extended;
}

template <typename Channel>
ChannelAverage Average(const ChannelTable<Channel>& table, std::optional<Reading> Channel::*field) {
  ChannelAverage average;
  Extended extended_sum = 0;
  for (const Channel& channel : table.channels) {
    const std::optional<Reading>& value = channel.*field;
    if (!Counts(channel) || !value) continue;
    if (!AddToReadingSum(average.value, *value)) continue;
    ++average.count;
    extended_sum += PersonsValue(*value);
  }
  AverageReadingSum(average.value, average.count);
  average.mean = CellMean(extended_sum, average.count);
  return average;
}

}  // namespace

ChannelAverages AverageChannels(const ChannelTable<DownstreamChannel>& downstream,
                                const ChannelTable<UpstreamChannel>& upstream) {
  return {Average(downstream, &DownstreamChannel::rx_dbmv),
          Average(downstream, &DownstreamChannel::mer_db),
          Average(upstream, &UpstreamChannel::tx_dbmv)};
}
