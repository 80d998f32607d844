/*
 * Tests ReadHtmlTables, which turns a page into its tables of cell-text rows, plus a title, texts
 * of elements with an id, and counts of what it dropped. The cases run from the loose markup real
 * pages carry, through turning stray bytes into UTF-8, to the size caps, bodies that stop
 * mid-table and cut-off fragments. Each table is compared as plain strings row by row, so any
 * change to whitespace folding, entity handling or tag skipping shows up as a row mismatch.
 */
#include "modem/tables/html_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<HtmlRow>;

// Each case lists the tables expected in the order their table tags open: in the nested case the
// outer table comes first, then the inner one.
TEST(HtmlTableTest, ReadsTheTablesRealPagesWrite) {
  struct Case {
    const char* name;
    std::string html;
    std::vector<Rows> tables;
  } const cases[] = {
      {"plain", "<table><tr><td>a</td><td>b</td></tr></table>", {{{"a", "b"}}}},
      {"no </tr>: each <tr> a new row, the last ended by </table>",
       "<table><tr><td>1</td><td>2</td><tr><td>3</td></table>",
       {{{"1", "2"}, {"3"}}}},
      {"a header row without <tr>",
       "<table><tr><th>T</th></tr>\n  <td><strong>H1</strong></td>\n  <td>H2</td></tr>"
       "<tr><td>1</td><td>2</td></tr></table>",
       {{{"T"}, {"H1", "H2"}, {"1", "2"}}}},
      {"<th> closed by </td>, a cell without its end tag",
       "<table><tr><th>A</td><td>B<td>C</tr></table>",
       {{{"A", "B", "C"}}}},
      {"stray end tags and a <strong> never closed",
       "<table><tr><th colspan=\"3\">Startup</strong></th></tr>"
       "<tr><td><strong>US Type</td></tr></table>",
       {{{"Startup"}, {"US Type"}}}},
      {"stray empty rows and a stray </tr>",
       "<table><tr><td>H</td></tr><tr>\n<tr><td>1</td></tr></tr><tr><td>2</td></tr></table>",
       {{{"H"}, {"1"}, {"2"}}}},
      {"upper case, unquoted and single-quoted attributes",
       "<TABLE border=1 align='left'><TR><TD colspan=8>X</TD></TR></TABLE>",
       {{{"X"}}}},
      {"whitespace and entities in cells",
       "<table><tr><td> Locked\r\n</td><td>10&nbsp; </td><td>5 dBmV\n&nbsp;</td>"
       "<td>a&amp;b &lt;c&gt; &#65;&#x42;&#x43</td><td>\t&copy; &#169 2016</td>"
       "<td>&bogus; & x</td></tr></table>",
       {{{"Locked", "10", "5 dBmV", "a&b <c> ABC", "\xC2\xA9 \xC2\xA9 2016", "&bogus; & x"}}}},
      {"<br> is a space, other tags nothing",
       "<table><tr><td>Lock <br>Status</td><td>[3] QPSK<BR>\n[1] 16QAM<BR>\n&nbsp;</td>"
       "<td><b><u>Pow</u></b>er</td></tr></table>",
       {{{"Lock Status", "[3] QPSK [1] 16QAM", "Power"}}}},
      {"a nested table: its own rows, not in the cell that holds it",
       "<table><tr><td>Power Level<table border=0><tr><td><small>help</small></td></tr></table>"
       "</td><td>4 dBmV</td></tr></table>",
       {{{"Power Level", "4 dBmV"}}, {{"help"}}}},
      {"comments hold stale tables and rows, even inside a table",
       "<!-- <table><tr><td>stale</td></tr></table> -->"
       "<table><tr><td>live</td></tr><!--\n<tr><td>Locked</td><td>-61.6 dBmV</td></tr>\n-->"
       "<tr><td>2</td></tr></table>",
       {{{"live"}, {"2"}}}},
      {"scripts and styles hold no tables",
       "<script>var t = '<table><tr><td>x</td></tr></table>';</script>"
       "<style>td { color: red }</style><table><tr><td>y</td></tr></table>",
       {{{"y"}}}},
      {"unknown tags and template leftovers",
       "<table><tr><td><b><tabindex=-1>Downstream</tabindex=-1></b></td>"
       "<td><?CM_ETH_TABLE></td><td><%= value %>v</td></tr></table>",
       {{{"Downstream", "", "v"}}}},
      {"text outside cells and tables is not a cell",
       "before<table>stray<tr>gap<td>in</td>after</tr></table>",
       {{{"in"}}}},
      {"an unterminated comment ends the page",
       "<table><tr><td>a</td></tr></table><!-- <table><tr><td>b</td></tr></table>",
       {{{"a"}}}},
      {"a '<' that opens no tag is text",
       "<table><tr><td>a < b <3</td></tr></table>",
       {{{"a < b <3"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HtmlPage page = ReadHtmlTables(c.html);
    ASSERT_EQ(page.tables.size(), c.tables.size());
    for (std::size_t t = 0; t < c.tables.size(); ++t) EXPECT_EQ(page.tables[t].rows, c.tables[t]);
    // None of these small pages reaches a cap, so the three dropped counters must all stay zero; a
    // nonzero sum means content was discarded.
    EXPECT_EQ(page.dropped_tables + page.dropped_rows + page.dropped_cells, 0u);
  }
}

// A leading byte-order mark and the DOCTYPE come before the html and must not disturb the title or
// the ids.
TEST(HtmlTableTest, TitleIdsAndElementTexts) {
  const HtmlPage page = ReadHtmlTables(
      "\xEF\xBB\xBF<!DOCTYPE html><html><head><TITLE> Residential  Getway\r\nConfiguration "
      "</TITLE></head><body><span id=\"thisModelNumberIs\"> SB6190 </span>"
      "<td id='SystemUpTime'>\n1308:19:22\n</td><div id=empty></div>"
      "<table id=\"dsTable\" class=x><tr><td>1</td></tr></table><table><tr><td>2</td></tr>"
      "</table><title>second</title></body></html>");
  // CR/LF and the double space fold to single spaces and the ends are trimmed; the later second
  // title does not replace the first.
  EXPECT_EQ(page.title, "Residential Getway Configuration");
  ASSERT_EQ(page.tables.size(), 2u);
  EXPECT_EQ(page.tables[0].id, "dsTable");
  EXPECT_EQ(page.tables[1].id, "");
  // Only elements with an id and some text appear, in page order, each trimmed like a cell; the
  // empty div is left out, and a table's id goes to the table rather than to this list.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"thisModelNumberIs", "SB6190"}, {"SystemUpTime", "1308:19:22"}};
  ASSERT_EQ(page.element_texts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(page.element_texts[i].id, expected[i].first);
    EXPECT_EQ(page.element_texts[i].text, expected[i].second);
  }
}

// Every phrase and number is ASCII; other bytes become UTF-8 whatever they
// were: UTF-8 stays, anything else is read as Latin-1.
TEST(HtmlTableTest, BytesThatAreNotUtf8BecomeUtf8) {
  // Each cell is checked twice, inside a table through ReadHtmlTables and alone through PlainText,
  // so both paths must agree on the same conversion.
  struct Case {
    const char* name;
    std::string cell;
    std::string text;
  } const cases[] = {
      {"a lone windows-1252 copyright sign", "Copyright \xA9 2019", "Copyright \xC2\xA9 2019"},
      {"UTF-8 kept", "\xC2\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC2\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a raw no-break space, either way, is a space",
       "1\xA0"
       "2\xC2\xA0"
       "3",
       "1 2 3"},
      {"a cut sequence", "x\xE2\x82", "x\xC3\xA2\xC2\x82"},
      {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"a surrogate in UTF-8 form", "\xED\xA0\x80", "\xC3\xAD \xC2\x80"},
      {"control bytes are blanks",
       "a\x01\x7F"
       "b",
       "a \x7F"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HtmlPage page = ReadHtmlTables("<table><tr><td>" + c.cell + "</td></tr></table>");
    ASSERT_EQ(page.tables.size(), 1u);
    EXPECT_EQ(page.tables[0].rows, Rows({{c.text}}));
    EXPECT_EQ(PlainText(c.cell), c.text);
  }
}

// Sums the cells of every row of every kept table; tests add dropped_cells to it to prove each
// cell was either kept or counted.
std::size_t KeptCells(const HtmlPage& page) {
  std::size_t cells = 0;
  for (const HtmlTable& table : page.tables) {
    for (const HtmlRow& row : table.rows) cells += row.size();
  }
  return cells;
}

// A page of tens of thousands of cells costs what the caps allow, and every
// cell left out is counted.
TEST(HtmlTableTest, HugePagesStayWithinTheCaps) {
  std::string wide = "<table>";
  constexpr std::size_t kRows = 1000;
  constexpr std::size_t kColumns = 100;
  // Rows are never closed, so each tr ends the one before it, as in the no-closing-tag case.
  for (std::size_t r = 0; r < kRows; ++r) {
    wide += "<tr>";
    for (std::size_t c = 0; c < kColumns; ++c) wide += "<td>" + std::to_string(c) + "</td>";
  }
  wide += "</table>";
  HtmlPage page = ReadHtmlTables(wide);
  ASSERT_EQ(page.tables.size(), 1u);
  EXPECT_LE(page.tables[0].rows.size(), kMaxHtmlRowsPerTable);
  for (const HtmlRow& row : page.tables[0].rows) EXPECT_LE(row.size(), kMaxHtmlCellsPerRow);
  // The kept cells land exactly on the page-wide cap, and with the dropped count they make 1000 ×
  // 100 = 100000, so no cell goes missing uncounted.
  EXPECT_EQ(KeptCells(page), kMaxHtmlCells);
  EXPECT_EQ(KeptCells(page) + page.dropped_cells, kRows * kColumns);
  EXPECT_GT(page.dropped_rows, 0u);

  std::string many;
  // 1000 tables of two cells each: those past kMaxHtmlTables are counted as dropped, and their
  // cells are counted too, since kept plus dropped must be 2000.
  for (std::size_t t = 0; t < 1000; ++t) many += "<table><tr><td>x</td><td>y</td></tr></table>";
  page = ReadHtmlTables(many);
  EXPECT_EQ(page.tables.size(), kMaxHtmlTables);
  EXPECT_EQ(page.dropped_tables, 1000 - kMaxHtmlTables);
  EXPECT_EQ(KeptCells(page) + page.dropped_cells, 2000u);

  std::string deep;
  // Each table opens inside the open cell of the one before and none is closed, so the nesting
  // reaches 200 levels.
  for (std::size_t t = 0; t < 200; ++t) deep += "<table><tr><td>d" + std::to_string(t);
  page = ReadHtmlTables(deep);
  EXPECT_EQ(page.tables.size(), kMaxHtmlTableDepth);
  EXPECT_EQ(page.dropped_tables, 200 - kMaxHtmlTableDepth);
  // Closed again, the deepest kept table gets the cell after them all.
  for (std::size_t t = 0; t < 200 - kMaxHtmlTableDepth; ++t) deep += "</table>";
  deep += "<td>after</tr>";
  page = ReadHtmlTables(deep);
  ASSERT_EQ(page.tables.size(), kMaxHtmlTableDepth);
  EXPECT_EQ(page.tables.back().rows.back().back(), "after");

  const std::string long_cell =
      "<table><tr><td>" + std::string(100000, 'x') + " \xC2\xA9</td></tr></table>";
  page = ReadHtmlTables(long_cell);
  ASSERT_EQ(KeptCells(page), 1u);
  // The text is cut to kMaxHtmlTextBytes bytes, all inside the run of x's, so the space and the
  // character after it are lost while the cell itself is still kept.
  EXPECT_EQ(page.tables[0].rows[0][0], std::string(kMaxHtmlTextBytes, 'x'));

  std::string ids;
  // 1000 spans, each with an id and text; the list stops at its cap.
  for (std::size_t i = 0; i < 1000; ++i) ids += "<span id=s" + std::to_string(i) + ">t</span>";
  EXPECT_EQ(ReadHtmlTables(ids).element_texts.size(), kMaxHtmlElementTexts);
}

// A body that ends inside a table (its markup stops there): the rows that
// ended before it did, as a browser shows them; the row it ends in may be
// short of cells and is left out.
TEST(HtmlTableTest, TablesTheBodyEndsInside) {
  // A table never closed has closed false; rows finished by a closing tr or by the next tr are
  // kept, while the row still open at the end is dropped and counted.
  struct Case {
    const char* name;
    std::string html;
    Rows rows;
    bool closed;
    std::size_t dropped_rows;
  } const cases[] = {
      {"closed", "<table><tr><td>a</td></tr></table>", {{"a"}}, true, 0},
      {"ends after a row's </tr>",
       "<table><tr><td>a</td></tr><tr><td>b</td></tr>\n",
       {{"a"}, {"b"}},
       false,
       0},
      {"ends inside a cell", "<table><tr><td>a</td></tr><tr><td>1</td><td>12", {{"a"}}, false, 1},
      {"ends after a cell", "<table><tr><td>a</td></tr><tr><td>1</td>", {{"a"}}, false, 1},
      {"rows ended by the next <tr>",
       "<table><tr><td>a<td>b<tr><td>c<tr>",
       {{"a", "b"}, {"c"}},
       false,
       0},
      {"inside a table nested in a cell",
       "<table><tr><td>a</td></tr><tr><td><table><tr><td>x",
       {{"a"}},
       false,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HtmlPage page = ReadHtmlTables(c.html);
    // At least one table, because the nested case also yields the inner table.
    ASSERT_GE(page.tables.size(), 1u);
    EXPECT_EQ(page.tables[0].rows, c.rows);
    EXPECT_EQ(page.tables[0].closed, c.closed);
    // In the nested case both the outer row and the inner row are open at the end, hence 2; an
    // empty row left open, as after the final tr of the fourth case, is not counted.
    EXPECT_EQ(page.dropped_rows, c.dropped_rows);
  }
}

// Each fragment stops inside a tag, comment, entity or element; the only checks are that reading
// returns and yields at most one table.
TEST(HtmlTableTest, HostileFragmentsEndWithoutHarm) {
  const char* const fragments[] = {
      "<",
      "</",
      "<!",
      "<!--",
      "<!-- -",
      "<?",
      "&",
      "&#",
      "&#x",
      "&#99999999;",
      "&#xD800;",
      "&#0;",
      "<td>",
      "</table>",
      "</tr></td>",
      "<table",
      "<table id='x",
      "<table id=\"x\"",
      "<a b=",
      "<title>x",
      "<script>x",
      "<td>&#x110000;</td>",
      "<tr><td><tr>",
  };
  for (const char* fragment : fragments) {
    SCOPED_TRACE(fragment);
    const HtmlPage page = ReadHtmlTables(fragment);
    EXPECT_LE(page.tables.size(), 1u);
  }
  const HtmlPage page = ReadHtmlTables("<table><tr><td>&#99999999;&#xD800;&#0;x</td></tr></table>");
  ASSERT_EQ(page.tables.size(), 1u);
  // The out-of-range and surrogate references each become the same three-byte sequence, and the
  // zero reference becomes a blank like a control byte instead of ending the text.
  EXPECT_EQ(page.tables[0].rows, Rows({{"\xEF\xBF\xBD\xEF\xBF\xBD x"}}));
}

}  // namespace
