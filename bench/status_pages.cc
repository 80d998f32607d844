/*
 * Generates synthetic cable-modem status pages for the benchmarks. Each page is an HTML head of
 * script and menu filler, then a table with one row per field and one cell per channel, then a
 * closing foot, with every piece on its own CR LF line. Each cell's text comes from a small
 * function of the channel index, so a given index always yields the same text. MakeStatusPage
 * measures the fixed part and one channel's share to choose how many channels fill the requested
 * size. Encode then writes the text as plain bytes, as UTF-8 behind a byte-order mark, or as
 * UTF-16LE.
 */
#include "bench/status_pages.h"

#include <string>
#include <vector>

namespace {

// One table row: its header cell, then the text that cell() gives for each channel index from 0
// upward.
struct Row {
  const char* header;
  // The cell of channel |i|.
  std::string (*cell)(std::size_t i);
};

std::string ChannelId(std::size_t i) { return std::to_string(i + 1); }
// Frequencies cycle through 8 upstream values and 32 downstream values; upstream channel index 4
// gives 35600000 + 4 x 6400000 = 61200000.
std::string UpstreamFrequency(std::size_t i) {
  return std::to_string(35600000 + 6400000 * (i % 8));
}
std::string DownstreamFrequency(std::size_t i) {
  return std::to_string(330000000 + 8000000 * (i % 32));
}
// Levels vary a little from channel to channel, as on a real modem.
std::string TransmitLevel(std::size_t i) { return std::to_string(40 + i % 5) + "." + "05"[i % 2]; }
// One index in three gets a minus sign: index 3 gives "-3.3", index 5 gives "1.5", and index 0
// gives "-0.0".
std::string ReceiveLevel(std::size_t i) {
  return (i % 3 == 0 ? "-" : "") + std::to_string(i % 4) + "." + std::to_string(i % 10);
}
// The digit after the point is picked out of the literal by index, so index 1 gives "38.5".
std::string ErrorRatio(std::size_t i) { return std::to_string(37 + i % 3) + "." + "2575"[i % 4]; }
std::string Timeouts(std::size_t i) { return std::to_string(i % 13); }
std::string Errors(std::size_t i) { return std::to_string(1000 + 37 * (i % 100)); }

const std::vector<Row>& RowsOf(PageKind kind) {
  // Upstream: two rows to seek through, the level row, then rows the reader
  // never reaches. Downstream: two rows to seek through, the level and MER
  // rows, then rows it never reaches.
  static const std::vector<Row> upstream = {{"Channel ID", ChannelId},
                                            {"Frequency (Hz)", UpstreamFrequency},
                                            {"Power Level (dBmV)", TransmitLevel},
                                            {"T1 Timeouts", Timeouts},
                                            {"T2 Timeouts", Timeouts}};
  static const std::vector<Row> downstream = {{"Channel ID", ChannelId},
                                              {"Frequency (Hz)", DownstreamFrequency},
                                              {"Power Level (dBmV)", ReceiveLevel},
                                              {"RxMER (dB)", ErrorRatio},
                                              {"Pre RS Errors", Errors},
                                              {"Post RS Errors", Errors}};
  return kind == PageKind::kUpstream ? upstream : downstream;
}

// Fixed filler ahead of the table, the same at every page size; only the title depends on the
// kind.
std::string Head(PageKind kind) {
  std::string head =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
      "<html>\r\n<head>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
  head += kind == PageKind::kUpstream ? "<title>Cable Modem Status - Upstream</title>\r\n"
                                      : "<title>Cable Modem Status - Downstream</title>\r\n";
  head += "<script type=\"text/javascript\">\r\n";
  // Eight script functions and five menu links, each on a line of its own.
  for (int n = 0; n < 8; ++n) {
    head += "  function showTab" + std::to_string(n) + "() { document.getElementById('tab" +
            std::to_string(n) + "').style.display = 'block'; }\r\n";
  }
  head += "</script>\r\n</head>\r\n<body>\r\n<div id=\"menu\">\r\n<ul>\r\n";
  for (const char* item : {"Status", "Connection", "Security", "Event Log", "Diagnostics"}) {
    head +=
        std::string("<li><a href=\"/cgi-bin/VmPage\" class=\"menuitem\">") + item + "</a></li>\r\n";
  }
  head += "</ul>\r\n</div>\r\n<table class=\"status\" border=\"1\">\r\n";
  return head;
}

const char kFoot[] = "</table>\r\n</body>\r\n</html>\r\n";

// Each cell sits on its own line after a tab. With 0 channels only the row headers remain, and
// MakeStatusPage counts that part as fixed.
std::string Table(PageKind kind, std::size_t channels) {
  std::string table;
  for (const Row& row : RowsOf(kind)) {
    table += "<tr>\r\n\t<td>";
    table += row.header;
    table += "</td>\r\n";
    for (std::size_t i = 0; i < channels; ++i) {
      table += "\t<td>";
      table += row.cell(i);
      table += "</td>\r\n";
    }
    table += "</tr>\r\n";
  }
  return table;
}

ByteBuffer Encode(const std::string& text, PageEncoding encoding) {
  ByteBuffer body;
  switch (encoding) {
    case PageEncoding::kAnsi:
      body.assign(text.begin(), text.end());
      break;
    case PageEncoding::kUtf8WithMark:
      // The UTF-8 byte-order mark comes ahead of the text.
      body = {0xEF, 0xBB, 0xBF};
      body.insert(body.end(), text.begin(), text.end());
      break;
    case PageEncoding::kUtf16LittleEndian:
      // The page text is ASCII, so each byte is one UTF-16 unit.
      body.reserve(2 + 2 * text.size());
      // The little-endian byte-order mark, then each character as its own byte followed by a zero
      // high byte.
      body = {0xFF, 0xFE};
      for (char c : text) {
        body.push_back(static_cast<unsigned char>(c));
        body.push_back(0);
      }
      break;
  }
  return body;
}

}  // namespace

ByteBuffer MakeStatusPage(PageKind kind, PageEncoding encoding, std::size_t size) {
  const std::size_t bytes_per_character = encoding == PageEncoding::kUtf16LittleEndian ? 2 : 1;
  // UTF-16 takes two bytes per character, so a 4096-byte request gives 2048 characters.
  const std::size_t characters = size / bytes_per_character;
  const std::string head = Head(kind);
  // Size one channel's share of the table from a sample, then fill.
  const std::size_t per_channel = Table(kind, 101).size() - Table(kind, 100).size();
  // sizeof counts the terminating NUL, hence the - 1.
  const std::size_t fixed = head.size() + sizeof kFoot - 1 + Table(kind, 0).size();
  // A size too small for even one channel still gets one. Otherwise the remainder is divided by
  // the sampled share, so the page comes out near size rather than exactly at it, since cell
  // widths vary with the index.
  const std::size_t channels =
      characters > fixed + per_channel ? (characters - fixed) / per_channel : 1;
  return Encode(head + Table(kind, channels) + kFoot, encoding);
}
