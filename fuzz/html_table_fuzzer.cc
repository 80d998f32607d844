// The HTML table reader and every family on any body: the caps hold, cell
// texts are trimmed UTF-8 with single spaces, and the families' channels
// stay within the page cap with keys no two channels share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "modem/families/channel_averages.h"
#include "modem/families/families.h"
#include "modem/families/script_list.h"
#include "modem/tables/channel_rows.h"
#include "modem/tables/html_table.h"

namespace {

// Well-formed UTF-8 (what the reader writes), no blank at either end and no
// two blanks together.
void CheckText(std::string_view text) {
  // Every text the reader writes stays within its byte cap, including the empty text, which needs
  // no further check.
  FUZZ_CHECK(text.size() <= kMaxHtmlTextBytes);
  if (text.empty()) return;
  FUZZ_CHECK(text.front() != ' ' && text.back() != ' ');
  // The loop walks one UTF-8 sequence at a time, with the length taken from the lead byte. For
  // example, 0xE2 gives 3, so i moves past the two continuation bytes that must follow.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    FUZZ_CHECK(c >= ' ');
    // Reading text[i + 1] stays in range because the last byte was already checked not to be a
    // space.
    if (c == ' ') FUZZ_CHECK(text[i + 1] != ' ');
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // Bytes 0x80 to 0xC1 can't lead a sequence. They are either continuation bytes or overlong
    // two-byte leads.
    FUZZ_CHECK(c < 0x80 || c >= 0xC2);
    FUZZ_CHECK(i + length <= text.size());
    for (std::size_t k = 1; k < length; ++k) {
      FUZZ_CHECK((static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80);
    }
    i += length;
  }
}

// The cell cap is for the whole page, summed over every table, on top of the per-table row cap and
// the per-row cell cap.
void CheckPage(const HtmlPage& page) {
  FUZZ_CHECK(page.tables.size() <= kMaxHtmlTables);
  FUZZ_CHECK(page.element_texts.size() <= kMaxHtmlElementTexts);
  CheckText(page.title);
  std::size_t cells = 0;
  for (const HtmlTable& table : page.tables) {
    FUZZ_CHECK(table.rows.size() <= kMaxHtmlRowsPerTable);
    for (const HtmlRow& row : table.rows) {
      FUZZ_CHECK(!row.empty() && row.size() <= kMaxHtmlCellsPerRow);
      cells += row.size();
      for (const std::string& cell : row) CheckText(cell);
    }
  }
  FUZZ_CHECK(cells <= kMaxHtmlCells);
  for (const HtmlElementText& element : page.element_texts) {
    FUZZ_CHECK(!element.text.empty());
    CheckText(element.text);
  }
}

template <typename Channel>
void CheckChannels(const ChannelTable<Channel>& table) {
  FUZZ_CHECK(table.channels.size() <= kMaxChannelsPerPage);
  if (table.dropped_columns > 0) FUZZ_CHECK(table.channels.size() == kMaxChannelsPerPage);
  // Each channel needs an ID or a frequency. One that reads as not locked carries no modulation.
  // Keys are compared pairwise, so a duplicate anywhere in the table fails.
  const std::vector<ChannelKey> keys = ChannelKeys(table);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Channel& channel = table.channels[i];
    FUZZ_CHECK(channel.channel_id || channel.frequency_hz);
    if (channel.locked == false) FUZZ_CHECK(!channel.modulation);
    for (std::size_t k = i + 1; k < keys.size(); ++k) FUZZ_CHECK(!(keys[i] == keys[k]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const HtmlPage page = ReadHtmlTables(body);
  CheckPage(page);
  for (const Family& family : AllFamilies()) {
    // The result is ignored. The call is only there so each family's recognition runs on any
    // bytes, using that family's first path.
    family.is_its_page(family.paths.front(), page, body);
    if (const auto pages = family.read({body})) {
      CheckChannels(pages->downstream);
      CheckChannels(pages->upstream);
      // An average can count only channels that hold the value, so no count can exceed its table's
      // channel count.
      const ChannelAverages averages = AverageChannels(pages->downstream, pages->upstream);
      FUZZ_CHECK(static_cast<std::size_t>(averages.rx.count) <= pages->downstream.channels.size());
      FUZZ_CHECK(static_cast<std::size_t>(averages.mer.count) <= pages->downstream.channels.size());
      FUZZ_CHECK(static_cast<std::size_t>(averages.tx.count) <= pages->upstream.channels.size());
    }
  }
  // The script list reader is given fixed names. A list it returns is non-empty, within its cap
  // and made of trimmed UTF-8 texts.
  if (const auto fields = ReadScriptList(body, "InitDsTableTagValue", "tagValueList")) {
    FUZZ_CHECK(!fields->empty() && fields->size() <= kMaxScriptListFields);
    for (const std::string& field : *fields) CheckText(field);
  }
  return 0;
}
