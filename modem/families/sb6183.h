// SB6183: /RgConnect.asp, the tables "Downstream Bonded Channels" and
// "Upstream Bonded Channels", a row per channel.
#pragma once

#include <optional>

#include "modem/families/family.h"

Family Sb6183Family();

// The two tables of the template the SB6190 shares; none without them.
std::optional<FamilyPages> ReadBondedChannelTables(const HtmlPage& page);

// The upstream table of that template, which the SB8200 shares too ("US
// Channel Type" reads "OFDM Upstream" for an OFDMA channel there).
bool ReadBondedUpstreamTable(const HtmlPage& page, ChannelTable<UpstreamChannel>& channels);

// Whether |page| is that template's, for the model |model|.
bool IsBondedChannelsPage(const HtmlPage& page, std::string_view model);
