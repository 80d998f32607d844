// SB6183: /RgConnect.asp, the tables "Downstream Bonded Channels" and
// "Upstream Bonded Channels", a row per channel.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "modem/families/family.h"
#include "modem/tables/channel_rows.h"

Family Sb6183Family();

// The template the SB6190 shares, and in part the SB8200.
constexpr std::string_view kBondedDownstreamTitle = "Downstream Bonded Channels";
constexpr std::string_view kBondedUpstreamTitle = "Upstream Bonded Channels";

// Whether |page| is that template's, for the model |model|.
bool IsBondedChannelsPage(const HtmlPage& page, std::string_view model);

// The upstream columns, the SB8200's too ("US Channel Type" reads "OFDM
// Upstream" for an OFDMA channel there).
const std::vector<Column<UpstreamLayout>>& BondedUpstreamColumns();

// The two tables of the template; none without them.
std::optional<FamilyPages> ReadBondedChannelTables(const HtmlPage& page);
