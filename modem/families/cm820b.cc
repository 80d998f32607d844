#include "modem/families/cm820b.h"

#include "modem/families/row_tables.h"
#include "modem/logins/cm3500b_login.h"

namespace {

constexpr std::string_view kPath = "/cgi-bin/status_cgi";

// The channel tables have no title of their own, only a heading before
// them: each is known by its channel id header.
const HtmlTable* FindTableWithHeader(const HtmlPage& page, std::string_view header) {
  for (const HtmlTable& table : page.tables) {
    if (!table.rows.empty() && FindColumn(table.rows[0], header)) return &table;
  }
  return nullptr;
}

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  const HtmlTable* downstream = FindTableWithHeader(page, "DCID");
  return downstream != nullptr && FindTableWithHeader(page, "UCID") != nullptr &&
         downstream->rows.size() > 1 &&
         StartsWithIgnoringCase(downstream->rows[1][0], "Downstream ");
}

std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  const HtmlPage page = FirstPage(bodies);
  using Ds = DownstreamLayout;
  using Us = UpstreamLayout;
  // No lock column: the tables list the channels the modem acquired.
  RowTables tables = {FindTableWithHeader(page, "DCID"),
                      {{"DCID", &Ds::channel_id},
                       {"Freq", &Ds::frequency},
                       {"Power", &Ds::level},
                       {"SNR", &Ds::snr},
                       {"Modulation", &Ds::modulation},
                       {"Correcteds", &Ds::corrected},
                       {"Uncorrectables", &Ds::uncorrectable}},
                      FindTableWithHeader(page, "UCID"),
                      {{"UCID", &Us::channel_id},
                       {"Freq", &Us::frequency},
                       {"Power", &Us::level},
                       {"Channel Type", &Us::kind},
                       {"Modulation", &Us::modulation}}};
  tables.downstream_layout.bare_frequency_unit = kMegahertz;
  tables.upstream_layout.bare_frequency_unit = kMegahertz;
  return ReadRowTables(tables);
}

}  // namespace

Family Cm820bFamily() {
  return {"cm820b", {"CM820B", "TM1602A"}, {kPath}, false, IsItsPage, Read, &Cm3500bLogin()};
}
