#include "modem/families/channel_averages.h"

#include <optional>

#include "modem/reading_sum.h"

namespace {

template <typename Channel>
bool Counts(const Channel& channel) {
  return channel.kind == ChannelKind::kScQam && channel.locked != false;
}

template <typename Channel>
ChannelAverage Average(const ChannelTable<Channel>& table, std::optional<Reading> Channel::*field) {
  ChannelAverage average;
  for (const Channel& channel : table.channels) {
    const std::optional<Reading>& value = channel.*field;
    if (!Counts(channel) || !value) continue;
    if (AddToReadingSum(average.value, *value)) ++average.count;
  }
  AverageReadingSum(average.value, average.count);
  return average;
}

}  // namespace

ChannelAverages AverageChannels(const ChannelTable<DownstreamChannel>& downstream,
                                const ChannelTable<UpstreamChannel>& upstream) {
  return {Average(downstream, &DownstreamChannel::rx_dbmv),
          Average(downstream, &DownstreamChannel::mer_db),
          Average(upstream, &UpstreamChannel::tx_dbmv)};
}
