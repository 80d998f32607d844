#include "modem/families/sb8200.h"

#include "modem/families/channel_rows.h"
#include "modem/families/sb6183.h"

namespace {

constexpr std::string_view kPath = "/cmconnectionstatus.html";

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  return IsBondedChannelsPage(page, "SB8200");
}

// The SB6183's table names, with its own columns: the modulation "Other"
// marks an OFDM channel, the type "OFDM Upstream" an OFDMA one.
std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  if (bodies.empty()) return std::nullopt;
  const HtmlPage page = ReadHtmlTables(bodies[0]);
  using Ds = DownstreamLayout;
  FamilyPages pages;
  const bool downstream = ReadChannelTable(FindTableTitled(page, "Downstream Bonded Channels"),
                                           {{"Channel ID", &Ds::channel_id},
                                            {"Lock Status", &Ds::lock},
                                            {"Modulation", &Ds::kind},
                                            {"Modulation", &Ds::modulation},
                                            {"Frequency", &Ds::frequency},
                                            {"Power", &Ds::level},
                                            {"SNR/MER", &Ds::snr},
                                            {"Corrected", &Ds::corrected},
                                            {"Uncorrectables", &Ds::uncorrectable}},
                                           Ds{}, pages.downstream);
  if (!downstream || !ReadBondedUpstreamTable(page, pages.upstream)) return std::nullopt;
  return pages;
}

}  // namespace

Family Sb8200Family() { return {"sb8200", {"SB8200"}, {kPath}, false, IsItsPage, Read}; }
