#include "modem/readers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "modem/body_decoding.h"
#include "pages/status_pages.h"

namespace {

// Readings start from a value no reader may leave behind.
constexpr Reading kStale = 99.0f;

TEST(PrepareLineTest, LowerCasesAsciiAndTrimsControlsAndSpaces) {
  struct Case {
    const char* name;
    std::u16string line;
    std::u16string prepared;
  } const cases[] = {
      {"upper case cell", u"<TD>41.5</TD>", u"<td>41.5</td>"},
      {"mixed case header", u"Power Level (dBmV)", u"power level (dbmv)"},
      {"spaces and tabs around", u" \t <td>1 2</td>\t \r", u"<td>1 2</td>"},
      {"every code point up to 32 trimmed", u"\x01\x1F\x20x\x0B\x00", u"x"},
      {"inner characters untouched", u"a\tB c", u"a\tb c"},
      {"only A-Z change", u"\u00C4\u0130Z@[`{", u"\u00C4\u0130z@[`{"},
      {"no-break space is not trimmed", u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
      {"blank line", u" \t ", u""},
      {"empty line", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrepareLine(c.line), c.prepared);
  }
}

TEST(TakeCellTest, TakesTheTextBeforeTheFirstClosingTag) {
  struct Case {
    const char* name;
    std::u16string line;
    bool taken;
    Reading sum;  // starting from 0
  } const cases[] = {
      {"plain cell", u"<td>41.5</td>", true, 41.5f},
      {"two digits", u"<td>50</td>", true, 50.0f},
      {"single digit is too short", u"<td>5</td>", false, 0},
      {"5.0 is long enough", u"<td>5.0</td>", true, 5.0f},
      {"negative", u"<td>-3.5</td>", true, -3.5f},
      {"spaces inside the tags", u"<td>  41.5 </td>", true, 41.5f},
      {"tab inside the tags", u"<td>\t41.5</td>", false, 0},
      {"empty cell", u"<td></td>", false, 0},
      {"no closing tag", u"<td>41.5", false, 0},
      {"first closing tag counts", u"<td>41.5</td><td>2.0</td>", true, 41.5f},
      {"row and cell opened together", u"<tr><td>41.5</td></tr>", false, 0},
      {"first four characters are skipped unseen", u"<th>41.5</th>", true, 41.5f},
      {"unit in the cell", u"<td>41.5 dbmv</td>", false, 0},
      {"entity in the cell", u"<td>&nbsp;41.5</td>", false, 0},
      {"header text", u"<td>power level (dbmv)</td>", false, 0},
      {"exponent", u"<td>4.15e1</td>", true, 41.5f},
      {"largest float", u"<td>3.4028234663852886e38</td>", true, FLT_MAX},
      {"beyond float range", u"<td>1e39</td>", false, 0},
      {"fullwidth digits are no digits", u"<td>\uFF14\uFF11</td>", false, 0},
      {"minus sign character is no sign", u"<td>\u22123.5</td>", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading sum = 0;
    std::int32_t count = 0;
    EXPECT_EQ(TakeCell(c.line, sum, count, '.'), c.taken);
    EXPECT_EQ(sum, c.sum);
    EXPECT_EQ(count, c.taken ? 1 : 0);
  }
}

TEST(TakeCellTest, RoundsTheSumToFloatAndRefusesOverflow) {
  // FLT_MAX's last bit is worth 2^104 (about 2.03e31): half of it rounds back
  // to FLT_MAX, more than half would be infinity.
  struct Case {
    const char* name;
    Reading sum;
    std::u16string line;
    bool taken;
    Reading new_sum;
  } const cases[] = {
      {"sum rounded once, from extended", 1.0f, u"<td>0.1</td>", true,
       static_cast<Reading>(1.0L + 0.1L)},
      {"tie rounds to even", 16777216.0f, u"<td>1.0</td>", true, 16777216.0f},
      {"just rounds back to FLT_MAX", FLT_MAX, u"<td>1e31</td>", true, FLT_MAX},
      {"would round to infinity", FLT_MAX, u"<td>1.1e31</td>", false, FLT_MAX},
      {"negative overflow", -FLT_MAX, u"<td>-1.1e31</td>", false, -FLT_MAX},
      {"a huge value can bring the sum back", FLT_MAX, u"<td>-1e38</td>", true,
       static_cast<Reading>(static_cast<Extended>(FLT_MAX) - 1e38L)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading sum = c.sum;
    std::int32_t count = 3;
    EXPECT_EQ(TakeCell(c.line, sum, count, '.'), c.taken);
    EXPECT_EQ(sum, c.new_sum);
    EXPECT_EQ(count, c.taken ? 4 : 3);
  }
}

TEST(TakeCellTest, TakesThePointBesidesTheRegionalSeparator) {
  Reading sum = 0;
  std::int32_t count = 0;
  EXPECT_TRUE(TakeCell(u"<td>38.5</td>", sum, count, ','));
  EXPECT_TRUE(TakeCell(u"<td>38,5</td>", sum, count, ','));
  EXPECT_TRUE(TakeCell(u"<td>38</td>", sum, count, ','));
  EXPECT_FALSE(TakeCell(u"<td>1.000,5</td>", sum, count, ','));
  EXPECT_FALSE(TakeCell(u"<td>38,5</td>", sum, count, '.'));
  EXPECT_EQ(sum, 115.0f);
  EXPECT_EQ(count, 3);
}

struct UpstreamCase {
  const char* name;
  TextLines lines;
  Reading tx;
  bool read;
};

TEST(ReadUpstreamTest, AveragesTheLevelRowUpToT1Timeouts) {
  const UpstreamCase cases[] = {
      {"no lines", {}, 0, false},
      {"no level row", {u"<td>40.5</td>", u"<td>41.5</td>"}, 0, false},
      {"three cells, then the end phrase",
       {u"<td>Power Level (dBmV)</td>", u"<td>40.5</td>", u"<td>41.0</td>", u"<td>43.0</td>",
        u"</tr>", u"<tr>", u"<td>T1 Timeouts</td>", u"<td>50.0</td>"},
       41.5f,
       true},
      {"cells before the level row are not read",
       {u"<td>10.0</td>", u"<td>power level (dbmv)</td>", u"<td>40.0</td>"},
       40.0f,
       true},
      {"out of lines while collecting", {u"power level (dbmv)", u"<td>40.0</td>"}, 40.0f, true},
      {"level row with no number",
       {u"power level (dbmv)", u"<td>n/a</td>", u"t1 timeouts"},
       0,
       false},
      {"upper case and surrounding blanks",
       {u"  POWER LEVEL (DBMV)\t", u"\t<TD>40.0</TD>  ", u" <Td> 42.0 </tD>\r"},
       41.0f,
       true},
      {"empty lines have no effect",
       {u"power level (dbmv)", u"", u"<td>40.0</td>", u"", u"\t"},
       40.0f,
       true},
      {"n/a anywhere in a line skips it",
       {u"power level (dbmv)", u"<td>40.0</td><!-- n/a -->", u"<td>N/A</td>", u"<td>42.0</td>"},
       42.0f,
       true},
      {"end phrase is tested before n/a",
       {u"power level (dbmv)", u"<td>40.0</td>", u"<td>t1 timeouts n/a</td>", u"<td>48.0</td>"},
       40.0f,
       true},
      {"single digit ignored, 5.0 taken",
       {u"power level (dbmv)", u"<td>5</td>", u"<td>5.0</td>", u"<td>7.0</td>"},
       6.0f,
       true},
      {"tab inside the cell ignored",
       {u"power level (dbmv)", u"<td>\t9.0</td>", u"<td>7.0</td>"},
       7.0f,
       true},
      {"overflowing cell skipped, neighbours counted",
       {u"power level (dbmv)", u"<td>40.0</td>", u"<td>1e39</td>", u"<td>42.0</td>"},
       41.0f,
       true},
      {"other rows before the end phrase count",
       {u"power level (dbmv)", u"<td>40.0</td>", u"</tr>", u"<tr>", u"<td>Symbol Rate</td>",
        u"<td>43.0</td>", u"t1 timeouts"},
       41.5f,
       true},
      {"the header line only changes the state",
       {u"<td>power level (dbmv)</td><td>40.0</td>", u"<td>42.0</td>"},
       42.0f,
       true},
      {"negative levels", {u"power level (dbmv)", u"<td>-3.5</td>", u"<td>-4.5</td>"}, -4.0f, true},
      {"average rounded from extended to float",
       {u"power level (dbmv)", u"<td>38.6</td>"},
       38.6f,
       true},
  };
  for (const UpstreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reading tx = kStale;
    EXPECT_EQ(ReadUpstream(c.lines, tx, '.'), c.read);
    EXPECT_EQ(tx, c.tx);
  }
}

struct DownstreamCase {
  const char* name;
  TextLines lines;
  Reading rx;
  Reading mer;
  bool read;
};

TEST(ReadDownstreamTest, AveragesTheLevelRowAndTheRowAfterIt) {
  const DownstreamCase cases[] = {
      {"no lines", {}, 0, 0, false},
      {"no level row", {u"<tr>", u"<td>40.5</td>", u"pre rs errors"}, 0, 0, false},
      {"both blocks",
       {u"<td>Power Level (dBmV)</td>", u"<td>3.0</td>", u"<td>5.0</td>", u"</tr>", u"<tr>",
        u"<td>RxMER (dB)</td>", u"<td>38.0</td>", u"<td>39.0</td>", u"</tr>", u"<tr>",
        u"<td>Pre RS Errors</td>", u"<td>77.0</td>"},
       4.0f,
       38.5f,
       true},
      {"quality block without a cell",
       {u"power level (dbmv)", u"<td>3.0</td>", u"<tr>", u"<td>RxMER (dB)</td>", u"<td>n/a</td>",
        u"pre rs errors", u"<td>77.0</td>"},
       3.0f,
       0,
       false},
      {"<tr> before any level cell closes the level block",
       {u"power level (dbmv)", u"<tr>", u"<td>38.0</td>", u"pre rs errors"},
       0,
       38.0f,
       true},
      {"cut off in the level block",
       {u"power level (dbmv)", u"<td>2.0</td>", u"<td>3.0</td>", u"<td>7.0</td>"},
       4.0f,
       0,
       true},
      {"cut off in the quality block",
       {u"power level (dbmv)", u"<td>2.0</td>", u"<tr>", u"<td>38.0</td>", u"<td>39.0</td>"},
       2.0f,
       38.5f,
       true},
      {"cut off after <tr> with no quality cell",
       {u"power level (dbmv)", u"<td>2.0</td>", u"<tr>"},
       2.0f,
       0,
       false},
      {"n/a line is not examined for <tr>",
       {u"power level (dbmv)", u"<td>2.0</td>", u"<tr><td>n/a</td>", u"<td>4.0</td>", u"<tr>",
        u"<td>38.0</td>"},
       3.0f,
       38.0f,
       true},
      {"cell and <tr> on one line: the cell counts first",
       {u"power level (dbmv)", u"<td>2.0</td>", u"<td>4.0</td><tr>", u"<td>38.0</td>"},
       3.0f,
       38.0f,
       true},
      {"upper case <TR> closes",
       {u"power level (dbmv)", u"<td>2.0</td>", u"  <TR>", u"<td>38.0</td>"},
       2.0f,
       38.0f,
       true},
      {"end phrase in the level block means nothing",
       {u"power level (dbmv)", u"<td>2.0</td>", u"pre rs errors", u"<td>4.0</td>"},
       3.0f,
       0,
       true},
      {"further rows stay in the quality block",
       {u"power level (dbmv)", u"<td>2.0</td>", u"<tr>", u"<td>38.0</td>", u"<tr>",
        u"<td>40.0</td>", u"pre rs errors"},
       2.0f,
       39.0f,
       true},
      {"end phrase is tested before n/a",
       {u"power level (dbmv)", u"<td>2.0</td>", u"<tr>", u"<td>38.0</td>",
        u"<td>pre rs errors n/a</td>", u"<td>50.0</td>"},
       2.0f,
       38.0f,
       true},
      {"overflowing cells skipped in both blocks",
       {u"power level (dbmv)", u"<td>2.0</td>", u"<td>1e39</td>", u"<td>4.0</td>", u"<tr>",
        u"<td>-1e39</td>", u"<td>38.0</td>"},
       3.0f,
       38.0f,
       true},
      {"blank lines between cells",
       {u"", u"power level (dbmv)", u"", u"<td>2.0</td>", u"", u"<tr>", u"", u"<td>38.0</td>", u""},
       2.0f,
       38.0f,
       true},
  };
  for (const DownstreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reading rx = kStale;
    Reading mer = kStale;
    EXPECT_EQ(ReadDownstream(c.lines, rx, mer, '.'), c.read);
    EXPECT_EQ(rx, c.rx);
    EXPECT_EQ(mer, c.mer);
  }
}

// Beside each 32-bit average the readers give the mean of the same cells as
// a person computes it: summed in extended precision, rounded once to
// double. Every reading of a case gets the same cells.
TEST(ReadersMeanTest, TheCellsTheAverageTookAsAPersonAveragesThem) {
  struct Case {
    const char* name;
    std::vector<std::u16string> cells;
    Reading average;
    double mean;
    std::int32_t count;
  } const cases[] = {
      {"eight cells summing to 24",
       {u"3.1", u"2.9", u"2.4", u"3.2", u"3.1", u"4.1", u"3.3", u"1.9"},
       2.9999998f,
       3,
       8},
      {"a cell the 32-bit sum rounds away", {u"16777216", u"1.0", u"1.0"}, 5592405.5f, 5592406, 3},
      {"cells of one decimal", {u"38.6", u"38.6"}, 38.6f, 38.6, 2},
      // 0.1 + 0.2 - 0.3 is 0 in extended precision, taken in this order.
      {"residues cancel", {u"0.1", u"0.2", u"-0.3"}, 3.973643e-09f, 0, 3},
      // In this order extended precision leaves its own residue, 2^-67 / 3,
      // twelve orders of magnitude below the 32-bit one.
      {"residue of extended precision",
       {u"-0.3", u"0.2", u"0.1"},
       -0x1.99999ap-29f,
       -0x1.5555555555555p-69,
       3},
      {"cells that overflow the 32-bit sum are skipped in both",
       {u"3e38", u"1e39", u"3e38", u"n/a", u"abc"},
       3e38f,
       3e38,
       1},
      {"a huge cell the 32-bit sum takes", {u"3e38", u"-2e38"}, 5e37f, 5e37, 2},
      {"no cell", {u"n/a", u"x"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLines up = {u"power level (dbmv)"};
    TextLines down = {u"power level (dbmv)"};
    for (const std::u16string& cell : c.cells) up.push_back(u"<td>" + cell + u"</td>");
    up.push_back(u"t1 timeouts");
    for (int block = 0; block < 2; ++block) {
      for (const std::u16string& cell : c.cells) down.push_back(u"<td>" + cell + u"</td>");
      down.push_back(block == 0 ? u"<tr>" : u"pre rs errors");
    }

    CellCounts counts;
    Reading tx = kStale;
    Reading rx = kStale;
    Reading mer = kStale;
    ReadUpstream(up, tx, '.', &counts);
    ReadDownstream(down, rx, mer, '.', &counts);
    EXPECT_EQ(tx, c.average);
    EXPECT_EQ(rx, c.average);
    EXPECT_EQ(mer, c.average);
    EXPECT_EQ(counts.tx, c.count);
    EXPECT_EQ(counts.rx, c.count);
    EXPECT_EQ(counts.mer, c.count);
    EXPECT_EQ(counts.tx_mean, c.mean);
    EXPECT_EQ(counts.rx_mean, c.mean);
    EXPECT_EQ(counts.mer_mean, c.mean);
  }
}

TEST(ReadersMeanTest, EachBlockKeepsItsOwnCells) {
  // A page cut off in the quality block, and one cut off in the level block.
  CellCounts counts;
  Reading rx = kStale;
  Reading mer = kStale;
  ReadDownstream(
      {u"power level (dbmv)", u"<td>2.5</td>", u"<td>3.5</td>", u"<tr>", u"<td>38.6</td>"}, rx, mer,
      '.', &counts);
  EXPECT_EQ(counts.rx_mean, 3);
  EXPECT_EQ(counts.mer_mean, 38.6);

  CellCounts cut;
  cut.mer_mean = -1;
  ReadDownstream({u"power level (dbmv)", u"<td>0.1</td>", u"<td>0.2</td>"}, rx, mer, '.', &cut);
  EXPECT_EQ(cut.rx_mean, 0.15);
  EXPECT_EQ(cut.mer_mean, -1);  // no quality block: not the reader's to set
}

// The page with its LF line ends replaced by |line_end|.
std::string WithLineEnds(const char* page, const std::string& line_end) {
  std::string body;
  for (const char* p = page; *p != '\0'; ++p) {
    if (*p == '\n') {
      body += line_end;
    } else {
      body += *p;
    }
  }
  return body;
}

ByteBuffer AsUtf16(const std::string& ascii, bool big_endian) {
  ByteBuffer body = big_endian ? ByteBuffer{0xFE, 0xFF} : ByteBuffer{0xFF, 0xFE};
  for (char c : ascii) {
    const unsigned char units[2] = {static_cast<unsigned char>(c), 0};
    body.push_back(units[big_endian ? 1 : 0]);
    body.push_back(units[big_endian ? 0 : 1]);
  }
  return body;
}

ByteBuffer AsBytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

struct PageCase {
  const char* name;
  ByteBuffer upstream;
  ByteBuffer downstream;
};

TEST(ReadersOnPagesTest, ReadTheModemsPagesInEveryEncoding) {
  const std::string crlf = "\r\n";
  const PageCase cases[] = {
      {"ANSI, CR LF", AsBytes(WithLineEnds(kUpstreamPage, crlf)),
       AsBytes(WithLineEnds(kDownstreamPage, crlf))},
      {"ANSI, LF CR", AsBytes(WithLineEnds(kUpstreamPage, "\n\r")),
       AsBytes(WithLineEnds(kDownstreamPage, "\n\r"))},
      {"ANSI, CR", AsBytes(WithLineEnds(kUpstreamPage, "\r")),
       AsBytes(WithLineEnds(kDownstreamPage, "\r"))},
      {"UTF-8 with mark", AsBytes("\xEF\xBB\xBF" + WithLineEnds(kUpstreamPage, crlf)),
       AsBytes("\xEF\xBB\xBF" + WithLineEnds(kDownstreamPage, crlf))},
      {"UTF-16LE", AsUtf16(WithLineEnds(kUpstreamPage, crlf), false),
       AsUtf16(WithLineEnds(kDownstreamPage, crlf), false)},
      {"UTF-16BE", AsUtf16(WithLineEnds(kUpstreamPage, crlf), true),
       AsUtf16(WithLineEnds(kDownstreamPage, crlf), true)},
  };
  // The pages write points; a reader with a decimal comma reads them alike.
  for (const char separator : {'.', ','}) {
    for (const PageCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", separator '" << separator << "'");
      TextLines lines;
      DecodeBody(c.upstream, lines);
      Reading tx = kStale;
      EXPECT_TRUE(ReadUpstream(lines, tx, separator));
      EXPECT_EQ(tx, static_cast<Reading>(kUpstreamTx));

      DecodeBody(c.downstream, lines);
      Reading rx = kStale;
      Reading mer = kStale;
      EXPECT_TRUE(ReadDownstream(lines, rx, mer, separator));
      EXPECT_EQ(rx, static_cast<Reading>(kDownstreamRx));
      EXPECT_EQ(mer, static_cast<Reading>(kDownstreamMer));
    }
  }
}

TEST(ReadersOnPagesTest, DamagedPagesYieldNothing) {
  TextLines lines;
  Reading tx = kStale;

  // One invalid UTF-8 sequence after the mark loses the whole page.
  DecodeBody(AsBytes("\xEF\xBB\xBF" + std::string(kUpstreamPage) + "\xC0\xAF"), lines);
  EXPECT_FALSE(ReadUpstream(lines, tx, '.'));
  EXPECT_EQ(tx, 0);

  // A NUL before the level row ends the text there.
  std::string cut(kUpstreamPage);
  cut.insert(cut.find("<td>Power Level"), 1, '\0');
  DecodeBody(AsBytes(cut), lines);
  tx = kStale;
  EXPECT_FALSE(ReadUpstream(lines, tx, '.'));
  EXPECT_EQ(tx, 0);
}

}  // namespace
