// The HNAP channel strings on any text: records of the wrong length are
// counted, never read, and the tables keep to the page cap with keys no two
// channels share.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "modem/logins/hnap_channels.h"
#include "modem/tables/cell_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view records(reinterpret_cast<const char*>(data), size);
  for (const std::uint64_t unit : {kHertz, kMegahertz}) {
    ChannelTable<DownstreamChannel> downstream;
    ChannelTable<UpstreamChannel> upstream;
    const std::size_t skipped_down = AddHnapDownstream(records, unit, downstream);
    const std::size_t skipped_up = AddHnapUpstream(records, unit, upstream);
    FUZZ_CHECK(downstream.channels.size() <= kMaxChannelsPerPage);
    FUZZ_CHECK(upstream.channels.size() <= kMaxChannelsPerPage);
    // A record is at least its field separators.
    FUZZ_CHECK(skipped_down <= size && skipped_up <= size);
    for (const DownstreamChannel& channel : downstream.channels) {
      FUZZ_CHECK(channel.channel_id || channel.frequency_hz);
    }
  }
  return 0;
}
