/*
 * Detects the SB6183 connection page and reads its two titled channel tables, and shares that
 * detection and reader with the other models built on the same template. A page counts when its
 * thisModelNumberIs element names the model, case ignored, and it has a downstream table under the
 * bonded title. Reading finds both titled tables and passes them, with their column headings, to
 * ReadRowTables.
 */
#include "modem/families/sb6183.h"

#include "modem/ascii_text.h"
#include "modem/families/row_tables.h"

namespace {

constexpr std::string_view kPath = "/RgConnect.asp";

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  return IsBondedChannelsPage(page, "SB6183");
}

std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  return ReadBondedChannelTables(FirstPage(bodies));
}

}  // namespace

// Both tests must hold: a page that names another model, or names this one but has no downstream
// table, is not the template's.
bool IsBondedChannelsPage(const HtmlPage& page, std::string_view model) {
  return EqualsIgnoringAsciiCase(ElementText(page, "thisModelNumberIs"), model) &&
         FindTableTitled(page, kBondedDownstreamTitle) != nullptr;
}

const std::vector<Column<UpstreamLayout>>& BondedUpstreamColumns() {
  using Us = UpstreamLayout;
  // Built once, on the first call, and returned by reference, so the SB8200 reader uses this same
  // list.
  static const std::vector<Column<Us>> columns = {
      {"Channel ID", &Us::channel_id}, {"Lock Status", &Us::lock}, {"US Channel Type", &Us::kind},
      {"Frequency", &Us::frequency},   {"Power", &Us::level},
  };
  return columns;
}

std::optional<FamilyPages> ReadBondedChannelTables(const HtmlPage& page) {
  using Ds = DownstreamLayout;
  return ReadRowTables({FindTableTitled(page, kBondedDownstreamTitle),
                        {{"Channel ID", &Ds::channel_id},
                         {"Lock Status", &Ds::lock},
                         {"Modulation", &Ds::modulation},
                         {"Frequency", &Ds::frequency},
                         {"Power", &Ds::level},
                         {"SNR", &Ds::snr},
                         {"Corrected", &Ds::corrected},
                         {"Uncorrectables", &Ds::uncorrectable}},
                        FindTableTitled(page, kBondedUpstreamTitle),
                        BondedUpstreamColumns()});
}

Family Sb6183Family() { return {"sb6183", {"SB6183"}, {kPath}, false, IsItsPage, Read}; }
