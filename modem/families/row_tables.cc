#include "modem/families/row_tables.h"

std::optional<FamilyPages> ReadRowTables(const RowTables& tables) {
  FamilyPages pages;
  if (!ReadChannelTable(tables.downstream, tables.downstream_columns, tables.downstream_layout,
                        pages.downstream)) {
    return std::nullopt;
  }
  // A page whose markup ends inside its downstream table, the body whole,
  // ends there as a browser shows it: the channels before its end, and no
  // upstream table ever came.
  if (tables.upstream == nullptr && !tables.downstream->closed) return pages;
  if (!ReadChannelTable(tables.upstream, tables.upstream_columns, tables.upstream_layout,
                        pages.upstream)) {
    return std::nullopt;
  }
  return pages;
}

HtmlPage FirstPage(const std::vector<std::string_view>& bodies) {
  return bodies.empty() ? HtmlPage() : ReadHtmlTables(bodies[0]);
}
