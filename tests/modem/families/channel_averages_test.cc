#include "modem/families/channel_averages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/readers.h"
#include "modem/tables/cell_values.h"

namespace {

std::u16string Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// What the built-in reader makes of the same cells as an upstream level row.
ChannelAverage BuiltInAverage(const std::vector<std::string>& cells) {
  TextLines lines;
  lines.push_back(u"<tr>");
  lines.push_back(u"<td>Power Level (dBmV)</td>");
  for (const std::string& cell : cells) lines.push_back(u"<td>" + Widen(cell) + u"</td>");
  lines.push_back(u"</tr>");
  ChannelAverage average;
  CellCounts counts;
  ReadUpstream(lines, average.value, '.', &counts);
  average.count = counts.tx;
  return average;
}

// Cells exact in 32 bits (and of two characters at least, as the built-in
// cell rule wants): the channels' readings are the very values the
// built-in reader sums, so both averages must agree to the bit, the 32-bit
// rounding of the running sum included.
TEST(ChannelAveragesTest, SummedAndDividedAsTheBuiltInReadersDo) {
  const std::vector<std::vector<std::string>> cases = {
      {"1.0", "2.0", "4.0"},
      // 2^24 + 1 rounds back to 2^24 at every step: 5592405.5 once divided,
      // where an exact sum would give 5592406.
      {"16777216", "1.0", "1.0"},
      {"0.5", "-2.25", "0.0", "48.75"},
      {"3e38", "3e38", "1.0"},  // the sum leaving 32 bits refuses a cell
      {"0.125", "-0.375", "1.5"},
  };
  for (const std::vector<std::string>& cells : cases) {
    SCOPED_TRACE(cells.front());
    ChannelTable<UpstreamChannel> upstream;
    for (const std::string& cell : cells) {
      UpstreamChannel channel;
      channel.tx_dbmv = static_cast<Reading>(std::stod(cell));
      upstream.channels.push_back(channel);
    }
    const ChannelAverages got = AverageChannels({}, upstream);
    const ChannelAverage want = BuiltInAverage(cells);
    EXPECT_EQ(got.tx.count, want.count);
    EXPECT_EQ(got.tx.value, want.value);
  }
  ChannelTable<UpstreamChannel> upstream;
  for (const Reading level : {16777216.0f, 1.0f, 1.0f}) {
    UpstreamChannel channel;
    channel.tx_dbmv = level;
    upstream.channels.push_back(channel);
  }
  EXPECT_EQ(AverageChannels({}, upstream).tx.value, 5592405.5f);
}

TEST(ChannelAveragesTest, OnlyLockedScQamChannelsWithTheValue) {
  ChannelTable<DownstreamChannel> downstream;
  const auto add = [&](ChannelKind kind, std::optional<bool> locked, std::optional<Reading> rx,
                       std::optional<Reading> mer) {
    DownstreamChannel channel;
    channel.kind = kind;
    channel.locked = locked;
    channel.rx_dbmv = rx;
    channel.mer_db = mer;
    downstream.channels.push_back(channel);
  };
  add(ChannelKind::kScQam, true, 1.0f, 40.0f);
  add(ChannelKind::kScQam, std::nullopt, 0.0f, 38.0f);  // no lock column: locked
  add(ChannelKind::kScQam, false, 9.0f, 9.0f);          // unlocked
  add(ChannelKind::kOfdm, true, 9.0f, 9.0f);            // a wide block
  add(ChannelKind::kScQam, true, 5.0f, std::nullopt);   // no MER
  ChannelTable<UpstreamChannel> upstream;
  UpstreamChannel ofdma;
  ofdma.kind = ChannelKind::kOfdma;
  ofdma.tx_dbmv = 40.0f;
  upstream.channels.push_back(ofdma);

  const ChannelAverages averages = AverageChannels(downstream, upstream);
  EXPECT_EQ(averages.rx.count, 3);
  EXPECT_EQ(averages.rx.value, 2.0f);
  EXPECT_EQ(averages.mer.count, 2);
  EXPECT_EQ(averages.mer.value, 39.0f);
  EXPECT_EQ(averages.tx.count, 0);  // no reading
  EXPECT_EQ(averages.tx.value, 0.0f);
}

}  // namespace
