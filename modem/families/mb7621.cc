#include "modem/families/mb7621.h"

#include "modem/families/row_tables.h"
#include "modem/logins/mb7621_login.h"
#include "modem/tables/header_words.h"

namespace {

constexpr std::string_view kPath = "/MotoConnection.asp";
// Every page's title is the maker's name, " Cable Modem : " and the page's
// name; the login page's ends "Login".
constexpr std::string_view kTitleEnd = "Status -> Connection";
constexpr std::string_view kDownstreamSection = "Downstream Bonded Channels";
constexpr std::string_view kUpstreamSection = "Upstream Bonded Channels";

// The section's content table: the first table opened after the one whose
// cell names the section. The help cell beside the name repeats it with a
// colon and more text, so only an exact cell counts.
const HtmlTable* SectionTable(const HtmlPage& page, std::string_view section) {
  for (std::size_t i = 0; i + 1 < page.tables.size(); ++i) {
    for (const HtmlRow& row : page.tables[i].rows) {
      for (const std::string& cell : row) {
        if (SameWords(cell, section)) return &page.tables[i + 1];
      }
    }
  }
  return nullptr;
}

// The table without the rows after the channels that are not channels: the
// downstream table ends with a "Total" row of the counters' sums. Rows
// before the first numbered one are the header.
HtmlTable NumberedRows(const HtmlTable* table) {
  HtmlTable numbered;
  if (table == nullptr) return numbered;
  bool in_channels = false;
  for (const HtmlRow& row : table->rows) {
    const bool is_numbered = CounterValue(row[0]).has_value();
    in_channels = in_channels || is_numbered;
    if (is_numbered || !in_channels) numbered.rows.push_back(row);
  }
  return numbered;
}

std::optional<FamilyPages> ReadTables(const HtmlPage& page) {
  const HtmlTable* downstream_section = SectionTable(page, kDownstreamSection);
  const HtmlTable* upstream_section = SectionTable(page, kUpstreamSection);
  if (downstream_section == nullptr || upstream_section == nullptr) return std::nullopt;
  const HtmlTable downstream = NumberedRows(downstream_section);
  const HtmlTable upstream = NumberedRows(upstream_section);
  using Ds = DownstreamLayout;
  using Us = UpstreamLayout;
  // Headers carry the units: "Freq. (MHz)", "Pwr (dBmV)".
  RowTables tables = {&downstream,
                      {{"Channel ID", &Ds::channel_id},
                       {"Lock Status", &Ds::lock},
                       {"Modulation", &Ds::modulation},
                       {"Freq.", &Ds::frequency},
                       {"Pwr", &Ds::level},
                       {"SNR", &Ds::snr},
                       {"Corrected", &Ds::corrected},
                       {"Uncorrected", &Ds::uncorrectable}},
                      &upstream,
                      {{"Channel ID", &Us::channel_id},
                       {"Lock Status", &Us::lock},
                       {"Channel Type", &Us::kind},
                       {"Freq.", &Us::frequency},
                       {"Pwr", &Us::level}}};
  tables.downstream_layout.bare_frequency_unit = kMegahertz;
  tables.upstream_layout.bare_frequency_unit = kMegahertz;
  return ReadRowTables(tables);
}

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  return EndsWithWords(page.title, kTitleEnd) && ReadTables(page).has_value();
}

std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  return ReadTables(FirstPage(bodies));
}

}  // namespace

Family Mb7621Family() {
  // Every page sits behind the form login.
  Family family{"mb7621", {"MB7621"}, {kPath}, false, IsItsPage, Read};
  family.login = &Mb7621Login();
  return family;
}
