// A page of two tables, one row per channel: the form most families use.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "modem/families/family.h"
#include "modem/tables/channel_rows.h"

struct RowTables {
  const HtmlTable* downstream;
  std::vector<Column<DownstreamLayout>> downstream_columns;
  const HtmlTable* upstream;
  std::vector<Column<UpstreamLayout>> upstream_columns;
  // What the columns do not tell: the default kind, the bare frequency unit.
  DownstreamLayout downstream_layout = {};
  UpstreamLayout upstream_layout = {};
};

// Both tables through ReadChannelTable; none when either is missing or
// lacks its header row, but for a page that ends inside its downstream
// table: its channels, and none upstream.
std::optional<FamilyPages> ReadRowTables(const RowTables& tables);

// The first body's page; an empty page when there is no body.
HtmlPage FirstPage(const std::vector<std::string_view>& bodies);
