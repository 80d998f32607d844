/*
 * Recognises the TC4400 status page by its two titled channel tables and reads them through
 * ReadRowTables, mapping each heading to a channel field. Detection looks only at the table
 * titles, not at the path or the raw body.
 */
#include "modem/families/tc4400.h"

#include "modem/families/row_tables.h"

namespace {

constexpr std::string_view kPath = "/cmconnectionstatus.html";
constexpr std::string_view kDownstreamTitle = "Downstream Channel Status";
constexpr std::string_view kUpstreamTitle = "Upstream Channel Status";

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  return FindTableTitled(page, kDownstreamTitle) != nullptr &&
         FindTableTitled(page, kUpstreamTitle) != nullptr;
}

// "Channel Type" tells SC-QAM from OFDM and OFDMA. Despite its name, "SNR/MER
// Threshold Value" is the measured SNR/MER.
std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  const HtmlPage page = FirstPage(bodies);
  using Ds = DownstreamLayout;
  using Us = UpstreamLayout;
  // When either titled table is missing this gives none. The exception is a page cut off inside
  // its downstream table, which gives its downstream channels alone.
  return ReadRowTables({FindTableTitled(page, kDownstreamTitle),
                        {{"Channel ID", &Ds::channel_id},
                         {"Lock Status", &Ds::lock},
                         {"Channel Type", &Ds::kind},
                         {"Center Frequency", &Ds::frequency},
                         {"SNR/MER Threshold Value", &Ds::snr},
                         {"Received Level", &Ds::level},
                         {"Modulation/Profile ID", &Ds::modulation},
                         {"Corrected Codewords", &Ds::corrected},
                         {"Uncorrectable Codewords", &Ds::uncorrectable}},
                        FindTableTitled(page, kUpstreamTitle),
                        {{"Channel ID", &Us::channel_id},
                         {"Lock Status", &Us::lock},
                         {"Channel Type", &Us::kind},
                         {"Center Frequency", &Us::frequency},
                         {"Transmit Level", &Us::level},
                         {"Modulation/Profile ID", &Us::modulation}}});
}

}  // namespace

// The true is basic_authentication: a 401 that asks for Basic on this path tells the family as
// well as the page would. Both model names read the same pages.
Family Tc4400Family() { return {"tc4400", {"TC4400", "TC4400AM"}, {kPath}, true, IsItsPage, Read}; }
