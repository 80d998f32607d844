/*
 * Recognizes the CM600's status page and reads its two channel tables. Detection needs a dsTable
 * with a Correctables column and at least one row after its header, plus a usTable. Reading finds
 * the same tables in the first body and passes them to ReadRowTables, which matches each listed
 * header text to the layout field it fills.
 */
#include "modem/families/cm600.h"

#include "modem/families/row_tables.h"

namespace {

constexpr std::string_view kPath = "/DocsisStatus.asp";

// The C3700 has tables of the same ids holding only their header row.
bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  const HtmlTable* downstream = FindTableById(page, "dsTable");
  // Row 0 is the header; a second row means the modem filled in channel data.
  return downstream != nullptr && downstream->rows.size() > 1 &&
         FindColumn(downstream->rows[0], "Correctables") && FindTableById(page, "usTable");
}

std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  const HtmlPage page = FirstPage(bodies);
  using Ds = DownstreamLayout;
  using Us = UpstreamLayout;
  // The upstream table maps no modulation column; its US Channel Type column fills kind instead.
  return ReadRowTables({FindTableById(page, "dsTable"),
                        {{"Channel ID", &Ds::channel_id},
                         {"Lock Status", &Ds::lock},
                         {"Modulation", &Ds::modulation},
                         {"Frequency", &Ds::frequency},
                         {"Power", &Ds::level},
                         {"SNR", &Ds::snr},
                         {"Correctables", &Ds::corrected},
                         {"Uncorrectables", &Ds::uncorrectable}},
                        FindTableById(page, "usTable"),
                        {{"Channel ID", &Us::channel_id},
                         {"Lock Status", &Us::lock},
                         {"US Channel Type", &Us::kind},
                         {"Frequency", &Us::frequency},
                         {"Power", &Us::level}}});
}

}  // namespace

Family Cm600Family() { return {"cm600", {"CM600"}, {kPath}, true, IsItsPage, Read}; }
