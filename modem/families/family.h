// What the run needs of a family of status pages: where its pages are, how
// to tell one of them, how to read them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "modem/channel_reader.h"
#include "modem/tables/html_table.h"

struct PageLogin;

// The channels of a family's page(s).
struct FamilyPages {
  ChannelTable<DownstreamChannel> downstream;
  ChannelTable<UpstreamChannel> upstream;
};

struct Family {
  // The first model of the family, lower case: "sb8200".
  std::string_view name;
  // Every model whose pages the family reads, as the maker writes it.
  std::vector<std::string_view> models;
  // The data pages, in the order |read| takes their bodies.
  std::vector<std::string_view> paths;
  // The modem answers these paths with 401 and WWW-Authenticate: Basic
  // until it gets a user and password. Such an answer on one of them tells
  // the family as well as a page would.
  bool basic_authentication = false;
  // Whether |page| (|body| read by ReadHtmlTables), fetched from |path|, is
  // one of this family's data pages.
  bool (*is_its_page)(std::string_view path, const HtmlPage& page, std::string_view body);
  // The channels of the bodies of |paths|, in that order; none when a body
  // is not the page it should be (a login page, a page without the tables),
  // as distinct from a page of zero channels.
  std::optional<FamilyPages> (*read)(const std::vector<std::string_view>& bodies);
  // The login some models of the family keep their pages behind (a form,
  // a URL token, HNAP); null when none does. Basic authentication is
  // |basic_authentication| instead.
  const PageLogin* login = nullptr;
  // Some models speak the Basic login over HTTPS, their plain HTTP port
  // sending everything there (the CM1200): detection over HTTPS asks for
  // the first path too, and the pages are read there.
  bool basic_over_https = false;
};
