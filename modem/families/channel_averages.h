// The three readings of a family's channels: RX and MER over the locked
// downstream SC-QAM channels, TX over the locked upstream ones. OFDM and
// OFDMA channels measure a wide block per 6 MHz and stay out.
#pragma once

#include <cstdint>

#include "modem/channel_reader.h"
#include "modem/types.h"

struct ChannelAverage {
  Reading value = 0;
  // Channels averaged; 0 means no reading.
  std::int32_t count = 0;
  // The mean of the same channels as a person computes it (CellMean) from
  // the values each channel shows, for the outputs people read.
  double mean = 0;
};

struct ChannelAverages {
  ChannelAverage rx;
  ChannelAverage mer;
  ChannelAverage tx;
};

// Each mean is summed and divided as the built-in page readers do theirs
// (AddToReadingSum, AverageReadingSum), and its person's mean taken as theirs
// (CellMean) over each channel's value as its shortest decimal: 44.5 and
// 44.6 give 44.55, not the 32-bit 44.550003. A channel counts when it is SC-QAM,
// not known to be unlocked (no lock column counts as locked) and holds the
// value; a value whose sum would leave the 32-bit range is not taken.
ChannelAverages AverageChannels(const ChannelTable<DownstreamChannel>& downstream,
                                const ChannelTable<UpstreamChannel>& upstream);
