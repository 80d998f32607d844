#include "modem/families/sb6190.h"

#include "modem/families/row_tables.h"
#include "modem/families/sb6183.h"
#include "modem/logins/sb6190_nonce_login.h"

namespace {

constexpr std::string_view kPath = "/cgi-bin/status";

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view) {
  return IsBondedChannelsPage(page, "SB6190");
}

// The cells say their unit (MHz here, Hz on the SB6183): one reader serves.
std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  return ReadBondedChannelTables(FirstPage(bodies));
}

}  // namespace

Family Sb6190Family() {
  Family family{"sb6190", {"SB6190"}, {kPath}, false, IsItsPage, Read};
  family.login = &Sb6190NonceLogin();
  return family;
}
