#include "modem/families/row_tables.h"

std::optional<FamilyPages> ReadRowTables(const RowTables& tables) {
  FamilyPages pages;
  if (!ReadChannelTable(tables.downstream, tables.downstream_columns, tables.downstream_layout,
                        pages.downstream) ||
      !ReadChannelTable(tables.upstream, tables.upstream_columns, tables.upstream_layout,
                        pages.upstream)) {
    return std::nullopt;
  }
  return pages;
}

HtmlPage FirstPage(const std::vector<std::string_view>& bodies) {
  return bodies.empty() ? HtmlPage() : ReadHtmlTables(bodies[0]);
}
