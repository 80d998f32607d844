// The tables of a status page as rows of cell texts. A small reader of our
// own rather than a general HTML library: none builds for the mingw-w64
// Windows exe, and an HTML5 tree builder moves the stray text of a broken
// table elsewhere while picking the table, units and empty slots stays
// per-family work anyway; this one works on bytes and survives what the
// modems send (broken markup, stale tables in comments, non-UTF-8 bytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Caps that bound what a page of any size costs; what they leave out is
// counted. A real status page holds a dozen tables and a few hundred cells.
constexpr std::size_t kMaxHtmlTables = 64;
constexpr std::size_t kMaxHtmlRowsPerTable = 256;
constexpr std::size_t kMaxHtmlCellsPerRow = 64;
constexpr std::size_t kMaxHtmlCells = 8192;
constexpr std::size_t kMaxHtmlTextBytes = 256;
constexpr std::size_t kMaxHtmlElementTexts = 64;
// Tables nested deeper than this are read as part of their parent.
constexpr std::size_t kMaxHtmlTableDepth = 16;

// Cell texts in UTF-8: tags stripped, entities decoded, runs of whitespace
// (NBSP included) one space, trimmed.
using HtmlRow = std::vector<std::string>;

struct HtmlTable {
  std::string id;  // its id attribute
  // The rows whose nearest table is this one, each holding at least one
  // cell. A nested table's text is not in the cell that holds it.
  std::vector<HtmlRow> rows;
  // Its end tag came. A table the body ends inside holds the rows that ended
  // before the body did (at a "</tr>", the next "<tr>"), as a browser shows
  // them; the row the body ends in may lack cells and is left out.
  bool closed = false;
};

// The text right after the start tag of an element with an id, up to the
// next tag: <span id="thisModelNumberIs">SB6183</span>.
struct HtmlElementText {
  std::string id;
  std::string text;
};

struct HtmlPage {
  std::string title;
  // In the order they open, an inner table after its outer one.
  std::vector<HtmlTable> tables;
  std::vector<HtmlElementText> element_texts;
  // Left out by the caps above.
  std::size_t dropped_tables = 0;
  std::size_t dropped_rows = 0;
  std::size_t dropped_cells = 0;
};

// Reads every table outside comments, scripts and styles. Never fails: any
// bytes give a page, maybe without tables.
HtmlPage ReadHtmlTables(std::string_view body);

// The cell text rule on a fragment holding no tags (a field of a script
// list): entities decoded, whitespace collapsed, trimmed, UTF-8, capped.
std::string PlainText(std::string_view fragment);
