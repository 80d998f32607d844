#include "modem/tables/channel_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// id, lock, type, frequency, level, SNR, corrected, uncorrectable
DownstreamLayout Layout(bool with_lock) {
  DownstreamLayout layout;
  layout.channel_id = 0;
  if (with_lock) layout.lock = 1;
  layout.kind = 2;
  layout.frequency = 3;
  layout.level = 4;
  layout.snr = 5;
  layout.corrected = 6;
  layout.uncorrectable = 7;
  return layout;
}

TEST(ChannelRowsTest, EmptySlotsUnlockedChannelsAndRepeatedKeys) {
  ChannelTable<DownstreamChannel> table;
  const std::vector<HtmlRow> rows = {
      {"5", "Locked", "SC-QAM", "603000000 Hz", "0.0 dBmV", "40.2 dB", "17", "3"},
      // Empty slots: zero-filled, and neither id nor frequency.
      {"0", "Not Locked", "Unknown", "0 Hz", "0.0", "0.0", "0", "0"},
      {"----", "----", "----", "----", "----", "----", "----", "----"},
      // An empty tuner: its slot has an id, but it is not locked and has no
      // frequency.
      {"46", "Not Locked", "SC-QAM", "0 Hz", "0.0 dBmV", "0.0 dB", "1234", "5"},
      // Unlocked: id and frequency stay, the values go.
      {"6", "Not Locked", "SC-QAM", "609000000 Hz", "-3.0", "35.0", "99", "9"},
      // The key of the first row again, other values: the first is kept.
      {"5", "Locked", "SC-QAM", "603000000 Hz", "9.9", "9.9", "1", "1"},
      // The same id as another kind is another channel.
      {"5", "Locked", "OFDM", "603000000 Hz", "1.0", "41.0", "4294967296", "1"},
      // OFDM rows without an id: each its own channel, keyed by position.
      {"", "Locked", "OFDM", "716000000 Hz", "2.0", "", "", ""},
      {"", "Locked", "OFDM", "722000000 Hz", "3.0", "", "", ""},
      {"", "Locked", "OFDM", "722000000 Hz", "4.0", "", "", ""},
      // A short row: the missing cells are no values.
      {"7", "Locked"},
  };
  for (const HtmlRow& row : rows) AddRow(table, row, Layout(true));

  ASSERT_EQ(table.channels.size(), 7u);
  const DownstreamChannel& first = table.channels[0];
  EXPECT_EQ(first.rx_dbmv, 0.0f);
  EXPECT_EQ(first.pre_rs_errors, 20u);
  EXPECT_EQ(first.post_rs_errors, 3u);
  const DownstreamChannel& unlocked = table.channels[1];
  EXPECT_EQ(unlocked.channel_id, 6u);
  EXPECT_EQ(unlocked.frequency_hz, 609000000u);
  EXPECT_EQ(unlocked.locked, false);
  EXPECT_FALSE(unlocked.rx_dbmv || unlocked.mer_db || unlocked.pre_rs_errors ||
               unlocked.post_rs_errors || unlocked.modulation);
  EXPECT_EQ(table.channels[2].kind, ChannelKind::kOfdm);
  EXPECT_EQ(table.channels[2].pre_rs_errors, 4294967297u);
  EXPECT_EQ(table.channels[3].rx_dbmv, 2.0f);
  EXPECT_EQ(table.channels[5].rx_dbmv, 4.0f);
  EXPECT_EQ(table.channels[6].channel_id, 7u);
  EXPECT_EQ(table.channels[6].locked, true);
  EXPECT_FALSE(table.channels[6].frequency_hz || table.channels[6].rx_dbmv);

  const std::vector<ChannelKey> keys = ChannelKeys(table);
  ASSERT_EQ(keys.size(), table.channels.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t k = i + 1; k < keys.size(); ++k) EXPECT_FALSE(keys[i] == keys[k]) << i << k;
  }
  // OFDM channels 0 to 3 of the page: the first has id and frequency.
  EXPECT_EQ(keys[2].index_of_kind, std::nullopt);
  EXPECT_EQ(keys[3].index_of_kind, 1u);
  EXPECT_EQ(keys[4].index_of_kind, 2u);
  EXPECT_EQ(keys[5].index_of_kind, 3u);
  EXPECT_EQ(keys[5].frequency_hz, std::nullopt);
  EXPECT_EQ(keys[6].index_of_kind, std::nullopt);
}

TEST(ChannelRowsTest, WithoutALockColumn) {
  ChannelTable<DownstreamChannel> table;
  AddRow(table, {"5", "", "", "603000000 Hz", "1.0", "40.0", "1", "0"}, Layout(false));
  AddRow(table, {"6", "", "", "609000000 Hz", "----", "----", "----", "----"}, Layout(false));
  ASSERT_EQ(table.channels.size(), 2u);
  EXPECT_EQ(table.channels[0].locked, std::nullopt);  // counts as locked
  EXPECT_EQ(table.channels[1].locked, false);
}

TEST(ChannelRowsTest, ChannelsPastTheCapAreCounted) {
  ChannelTable<UpstreamChannel> table;
  UpstreamLayout layout;
  layout.channel_id = 0;
  for (std::size_t id = 1; id <= kMaxChannelsPerPage + 10; ++id) {
    AddRow(table, {std::to_string(id)}, layout);
  }
  EXPECT_EQ(table.channels.size(), kMaxChannelsPerPage);
  EXPECT_EQ(table.dropped_columns, 10u);
}

TEST(ChannelRowsTest, ColumnsByHeaderPhrase) {
  const HtmlRow header = {"", "Channel ID", "Channel Width(MHz)", "SNR / MER", "Power (dBmV)"};
  EXPECT_EQ(FindColumn(header, "channel id"), 1u);
  EXPECT_EQ(FindColumn(header, "Channel Width"), 2u);
  EXPECT_EQ(FindColumn(header, "Power"), 4u);
  EXPECT_EQ(FindColumn(header, "Power (dBmV)"), 4u);
  EXPECT_EQ(FindColumn(header, "SNR"), std::nullopt);
  EXPECT_EQ(FindColumn(header, "Channel"), std::nullopt);
}

}  // namespace
