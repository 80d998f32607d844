/*
 * Detects the SB8200 connection page by its model element and reads it through ReadRowTables. The
 * downstream columns are its own; the upstream columns and both table titles come from the SB6183
 * template. The family's pages sit behind the token login.
 */
#include "modem/families/sb8200.h"

#include "modem/families/row_tables.h"
#include "modem/families/sb6183.h"
#include "modem/logins/sb8200_token_login.h"

namespace {

constexpr std::string_view kPath = "/cmconnectionstatus.html";

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  return IsBondedChannelsPage(page, "SB8200");
}

// The SB6183's tables, downstream with columns of its own: the modulation
// "Other" marks an OFDM channel.
std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  const HtmlPage page = FirstPage(bodies);
  using Ds = DownstreamLayout;
  // "Modulation" is listed twice so that one cell fills both the channel's kind and its
  // modulation; the SNR column is headed "SNR/MER" here.
  return ReadRowTables({FindTableTitled(page, kBondedDownstreamTitle),
                        {{"Channel ID", &Ds::channel_id},
                         {"Lock Status", &Ds::lock},
                         {"Modulation", &Ds::kind},
                         {"Modulation", &Ds::modulation},
                         {"Frequency", &Ds::frequency},
                         {"Power", &Ds::level},
                         {"SNR/MER", &Ds::snr},
                         {"Corrected", &Ds::corrected},
                         {"Uncorrectables", &Ds::uncorrectable}},
                        FindTableTitled(page, kBondedUpstreamTitle),
                        BondedUpstreamColumns()});
}

}  // namespace

Family Sb8200Family() {
  Family family{"sb8200", {"SB8200"}, {kPath}, false, IsItsPage, Read};
  family.login = &Sb8200TokenLogin();
  return family;
}
