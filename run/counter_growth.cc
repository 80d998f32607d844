/*
 * Compares two counter baselines: GrowthSince pairs each channel of the earlier one with the
 * channel of the same id now, via FindChannel, and sums the growth of each counter both readings
 * hold, with SaturatingAdd. A missing baseline gives kNoBaseline; any counter that went down ends
 * the whole result as kReset.
 */
#include "run/counter_growth.h"

#include <cstddef>
#include <limits>

#include "store/bridge.h"

namespace {

// Linear search; the first channel with |id| wins, null when none.
const CounterBaseline::Channel* FindChannel(const CounterBaseline& baseline, std::uint64_t id) {
  for (const CounterBaseline::Channel& channel : baseline.channels) {
    if (channel.channel_id == id) return &channel;
  }
  return nullptr;
}

}  // namespace

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // Checking against most - a avoids computing the wrapped sum: a = max - 1, b = 5 gives 5 > 1, so
  // max.
  return b > most - a ? most : a + b;
}

CounterGrowth GrowthSince(const CounterBaseline& before, const CounterBaseline& now) {
  CounterGrowth result;
  result.state = CounterGrowth::State::kNoBaseline;
  if (before.read_at == 0 || before.channels.empty()) return result;
  result.state = CounterGrowth::State::kGrown;
  // read_at is in days; a clock that went back makes this 0 or negative.
  result.seconds = static_cast<double>((now.read_at - before.read_at) * kSecondsPerDay);
  for (const CounterBaseline::Channel& old_channel : before.channels) {
    const CounterBaseline::Channel* new_channel = FindChannel(now, old_channel.channel_id);
    if (new_channel == nullptr) continue;
    for (std::size_t i = 0; i < result.growth.size(); ++i) {
      const std::optional<std::uint64_t>& old_count = old_channel.counters[i];
      const std::optional<std::uint64_t>& new_count = new_channel->counters[i];
      if (!old_count || !new_count) continue;
      // Counters only go down when the modem starts afresh; what grew on
      // other channels then says nothing about this interval.
      if (*new_count < *old_count) return CounterGrowth{CounterGrowth::State::kReset};
      result.growth[i] = SaturatingAdd(result.growth[i], *new_count - *old_count);
    }
  }
  return result;
}
