#include "modem/families/cm820b.h"

#include "modem/families/row_tables.h"
#include "modem/logins/cm3500b_login.h"
#include "modem/tables/header_words.h"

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
         downstream->rows.size() > 1 && StartsWithWords(downstream->rows[1][0], "Downstream");
}

// The CM3500B's DOCSIS 3.1 tables, one per direction, each headed "FFT Type"
// and holding no channel id, lock or counter. A row is known by its label
// ("Downstream 1", "Upstream 0": the QAM tables use the same labels, hence
// the header first), its cells by position: an upstream row has two cells
// more than its header (the first and last active subcarrier's index).
void ReadWideChannelTables(const HtmlPage& page, FamilyPages& pages) {
  // Cells: label, FFT size, width, active subcarriers, the active band's
  // lower and upper edge (MHz), then the MER of the pilots, the PLC and the
  // data; upstream: label, FFT size, width, active subcarriers, first and
  // last subcarrier index, lower and upper edge (MHz), level. The lower edge
  // stands for the channel's frequency.
  DownstreamLayout ofdm;
  ofdm.default_kind = ChannelKind::kOfdm;
  ofdm.bare_frequency_unit = kMegahertz;
  ofdm.frequency = 4;
  ofdm.snr = 8;
  UpstreamLayout ofdma;
  ofdma.default_kind = ChannelKind::kOfdma;
  ofdma.bare_frequency_unit = kMegahertz;
  ofdma.frequency = 6;
  ofdma.level = 8;
  constexpr std::size_t kCells = 9;
  for (const HtmlTable& table : page.tables) {
    if (table.rows.empty() || !FindColumn(table.rows[0], "FFT Type")) continue;
    for (const HtmlRow& row : table.rows) {
      if (row.size() < kCells) continue;
      if (StartsWithWords(row[0], "Downstream")) AddRow(pages.downstream, row, ofdm);
      if (StartsWithWords(row[0], "Upstream")) AddRow(pages.upstream, row, ofdma);
    }
  }
}

std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  const HtmlPage page = FirstPage(bodies);
  using Ds = DownstreamLayout;
  using Us = UpstreamLayout;
  // No lock column: the tables list the channels the modem acquired. The
  // CM3500B heads its tables "Downstream QAM" and "Upstream QAM"; the
  // headers are the same.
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
  std::optional<FamilyPages> pages = ReadRowTables(tables);
  if (pages) ReadWideChannelTables(page, *pages);
  return pages;
}

}  // namespace

Family Cm820bFamily() {
  Family family{"cm820b", {"CM820B", "TM1602A", "CM3500B"}, {kPath}, false, IsItsPage, Read};
  family.login = &Cm3500bLogin();
  return family;
}
