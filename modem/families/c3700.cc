#include "modem/families/c3700.h"

#include "modem/families/script_list.h"
#include "modem/logins/cm2000_login.h"
#include "modem/tables/channel_rows.h"

namespace {

constexpr std::string_view kPath = "/DocsisStatus.htm";
// Each list is taken from its own function only: the CM2000's page has a
// cable diagnostics function assigning a list of another shape to the same
// variable.
constexpr std::string_view kListVariable = "tagValueList";
constexpr std::string_view kDownstreamFunction = "InitDsTableTagValue";

// The records of the list in |function|, each given to |add|: the first
// field is the record count N, N records of |width| fields follow, maybe one
// empty field after them. False when the list is missing and |required|, or
// its fields do not make N records.
template <typename Channel, typename Layout>
bool ReadList(std::string_view body, std::string_view function, std::size_t width, bool required,
              const Layout& layout, ChannelTable<Channel>& channels) {
  const auto fields = ReadScriptList(body, function, kListVariable);
  if (!fields) return !required;
  const std::optional<std::uint64_t> records = CounterValue((*fields)[0]);
  const std::size_t after_count = fields->size() - 1;
  if (!records || *records > after_count / width) return false;
  const std::size_t used = static_cast<std::size_t>(*records) * width;
  if (after_count != used && !(after_count == used + 1 && fields->back().empty())) return false;
  for (std::size_t start = 1; start < 1 + used; start += width) {
    AddRow(channels, HtmlRow(fields->begin() + start, fields->begin() + start + width), layout);
  }
  return true;
}

bool IsItsPage(std::string_view, const HtmlPage& page, std::string_view body) {
  const HtmlTable* downstream = FindTableById(page, "dsTable");
  return downstream != nullptr && downstream->rows.size() <= 1 &&
         ReadScriptList(body, kDownstreamFunction, kListVariable).has_value();
}

std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  if (bodies.empty()) return std::nullopt;
  const std::string_view body = bodies[0];
  FamilyPages pages;
  // Field positions, 0-based: 0 is the slot's index, 1 its lock status.
  DownstreamLayout sc_qam;
  sc_qam.lock = 1, sc_qam.modulation = 2, sc_qam.channel_id = 3, sc_qam.frequency = 4;
  sc_qam.level = 5, sc_qam.snr = 6, sc_qam.corrected = 7, sc_qam.uncorrectable = 8;
  DownstreamLayout ofdm;
  ofdm.default_kind = ChannelKind::kOfdm;
  ofdm.lock = 1, ofdm.modulation = 2, ofdm.channel_id = 3, ofdm.frequency = 4;
  ofdm.level = 5, ofdm.snr = 6, ofdm.corrected = 9, ofdm.uncorrectable = 10;
  UpstreamLayout atdma;
  atdma.lock = 1, atdma.kind = 2, atdma.channel_id = 3, atdma.frequency = 5, atdma.level = 6;
  UpstreamLayout ofdma;
  ofdma.default_kind = ChannelKind::kOfdma;
  ofdma.lock = 1, ofdma.modulation = 2, ofdma.channel_id = 3, ofdma.frequency = 4;
  ofdma.level = 5;
  // The DOCSIS 3.1 lists exist only on the models that have such channels.
  const bool read = ReadList(body, kDownstreamFunction, 9, true, sc_qam, pages.downstream) &&
                    ReadList(body, "InitDsOfdmTableTagValue", 11, false, ofdm, pages.downstream) &&
                    ReadList(body, "InitUsTableTagValue", 7, true, atdma, pages.upstream) &&
                    ReadList(body, "InitUsOfdmaTableTagValue", 6, false, ofdma, pages.upstream);
  if (!read) return std::nullopt;
  return pages;
}

}  // namespace

Family C3700Family() {
  Family family{"c3700", {"C3700", "C7000v2", "CM1200", "CM2000"}, {kPath}, true, IsItsPage, Read};
  family.basic_over_https = true;
  family.login = &Cm2000Login();
  return family;
}
