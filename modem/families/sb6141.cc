#include "modem/families/sb6141.h"

#include <initializer_list>
#include <string_view>

#include "modem/families/row_tables.h"
#include "modem/tables/header_words.h"

namespace {

constexpr std::string_view kPath = "/cmSignalData.htm";
constexpr std::string_view kBondingHeader = "Bonding Channel Value";
// "Signal Status (Codewords)" on later firmware: the same words.
constexpr std::string_view kCodewordsTitle = "Signal Stats (Codewords)";

// The table whose first row names it |name| over "Bonding Channel Value".
const HtmlTable* FindTransposed(const HtmlPage& page, std::string_view name) {
  for (const HtmlTable& table : page.tables) {
    if (table.rows.empty()) continue;
    const HtmlRow& first = table.rows.front();
    if (first.size() >= 2 && SameWords(first[0], name) && SameWords(first[1], kBondingHeader)) {
      return &table;
    }
  }
  return nullptr;
}

// Channel k's cells, one per label in |labels|' order: the k-th value of the
// first row whose label starts with that label (a label cell may hold help
// text after it). The first label's row tells how many channels there are.
std::vector<HtmlRow> Transpose(const HtmlTable& table,
                               std::initializer_list<std::string_view> labels) {
  std::vector<HtmlRow> channels;
  std::size_t field = 0;
  for (const std::string_view label : labels) {
    for (const HtmlRow& row : table.rows) {
      if (!StartsWithWords(row[0], label)) continue;
      if (field == 0) channels.resize(row.size() - 1, HtmlRow(labels.size()));
      for (std::size_t k = 0; k < channels.size() && k + 1 < row.size(); ++k) {
        channels[k][field] = row[k + 1];
      }
      break;
    }
    ++field;
  }
  return channels;
}

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  return FindTransposed(page, "Downstream") != nullptr &&
         FindTransposed(page, kCodewordsTitle) != nullptr;
}

std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  const HtmlPage page = FirstPage(bodies);
  const HtmlTable* downstream = FindTransposed(page, "Downstream");
  const HtmlTable* upstream = FindTransposed(page, "Upstream");
  if (downstream == nullptr || upstream == nullptr) return std::nullopt;

  std::vector<HtmlRow> rows = Transpose(
      *downstream,
      {"Channel ID", "Frequency", "Signal to Noise Ratio", "Downstream Modulation", "Power Level"});
  // The codeword table has its own channel order: joined by channel id.
  if (const HtmlTable* codewords = FindTransposed(page, kCodewordsTitle)) {
    const std::vector<HtmlRow> counts = Transpose(
        *codewords, {"Channel ID", "Total Correctable Codewords", "Total Uncorrectable Codewords"});
    for (HtmlRow& row : rows) {
      for (const HtmlRow& count : counts) {
        if (ChannelIdValue(count[0]) && ChannelIdValue(count[0]) == ChannelIdValue(row[0])) {
          row.push_back(count[1]);
          row.push_back(count[2]);
          break;
        }
      }
    }
  }
  FamilyPages pages;
  DownstreamLayout downstream_layout;
  downstream_layout.channel_id = 0;
  downstream_layout.frequency = 1;
  downstream_layout.snr = 2;
  downstream_layout.modulation = 3;
  downstream_layout.level = 4;
  downstream_layout.corrected = 5;
  downstream_layout.uncorrectable = 6;
  for (const HtmlRow& row : rows) AddRow(pages.downstream, row, downstream_layout);

  UpstreamLayout upstream_layout;
  upstream_layout.channel_id = 0;
  upstream_layout.frequency = 1;
  upstream_layout.level = 2;
  upstream_layout.modulation = 3;
  for (const HtmlRow& row :
       Transpose(*upstream, {"Channel ID", "Frequency", "Power Level", "Upstream Modulation"})) {
    AddRow(pages.upstream, row, upstream_layout);
  }
  return pages;
}

}  // namespace

Family Sb6141Family() { return {"sb6141", {"SB6141"}, {kPath}, false, IsItsPage, Read}; }
