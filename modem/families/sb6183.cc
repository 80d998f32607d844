#include "modem/families/sb6183.h"

#include "modem/families/channel_rows.h"

namespace {

constexpr std::string_view kPath = "/RgConnect.asp";

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  return IsBondedChannelsPage(page, "SB6183");
}

std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  if (bodies.empty()) return std::nullopt;
  return ReadBondedChannelTables(ReadHtmlTables(bodies[0]));
}

}  // namespace

bool IsBondedChannelsPage(const HtmlPage& page, std::string_view model) {
  return EqualsIgnoringCase(ElementText(page, "thisModelNumberIs"), model) &&
         FindTableTitled(page, "Downstream Bonded Channels") != nullptr;
}

std::optional<FamilyPages> ReadBondedChannelTables(const HtmlPage& page) {
  using Ds = DownstreamLayout;
  FamilyPages pages;
  const bool downstream = ReadChannelTable(FindTableTitled(page, "Downstream Bonded Channels"),
                                           {{"Channel ID", &Ds::channel_id},
                                            {"Lock Status", &Ds::lock},
                                            {"Modulation", &Ds::modulation},
                                            {"Frequency", &Ds::frequency},
                                            {"Power", &Ds::level},
                                            {"SNR", &Ds::snr},
                                            {"Corrected", &Ds::corrected},
                                            {"Uncorrectables", &Ds::uncorrectable}},
                                           Ds{}, pages.downstream);
  if (!downstream || !ReadBondedUpstreamTable(page, pages.upstream)) return std::nullopt;
  return pages;
}

bool ReadBondedUpstreamTable(const HtmlPage& page, ChannelTable<UpstreamChannel>& channels) {
  using Us = UpstreamLayout;
  return ReadChannelTable(FindTableTitled(page, "Upstream Bonded Channels"),
                          {{"Channel ID", &Us::channel_id},
                           {"Lock Status", &Us::lock},
                           {"US Channel Type", &Us::kind},
                           {"Frequency", &Us::frequency},
                           {"Power", &Us::level}},
                          Us{}, channels);
}

Family Sb6183Family() { return {"sb6183", {"SB6183"}, {kPath}, false, IsItsPage, Read}; }
