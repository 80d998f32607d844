// The HNAP modems' channel strings: records separated by "|+|", fields by
// "^", every record ending with "^". Downstream records have 9 fields (index,
// lock, modulation, channel id, frequency, power, SNR, corrected,
// uncorrectable), upstream records 7 (index, lock, type, channel id, symbol
// rate or width, frequency, power).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modem/channel_reader.h"

// Adds the channels of |records| to |table| through the families' row rules
// (unlocked slots and repeated keys left out, "OFDM PLC" an OFDM channel,
// "OFDMA" an OFDMA one). A bare frequency is in |frequency_unit_hz|. Returns
// the records skipped for another number of fields.
std::size_t AddHnapDownstream(std::string_view records, std::uint64_t frequency_unit_hz,
                              ChannelTable<DownstreamChannel>& table);
std::size_t AddHnapUpstream(std::string_view records, std::uint64_t frequency_unit_hz,
                            ChannelTable<UpstreamChannel>& table);
