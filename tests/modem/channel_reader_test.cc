/*
 * Tests the readers that turn a status page's lines into per-channel tables. Rows are recognised
 * by their header cell, and each following cell is one channel's column. Values are parsed with
 * the page's decimal separator, placeholders give empty fields, and columns are keyed by channel
 * id and frequency. Widen, Lines, Table and Decoded build pages, while Description and Describe
 * print channels as name=value lists so each case compares readable strings. Further checks cover:
 * per-channel readings averaging to what ReadUpstream and ReadDownstream report, repeated keys and
 * columns beyond kMaxChannelsPerPage being counted, and modulation text coming out in UTF-8.
 */
#include "modem/channel_reader.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "modem/body_decoding.h"
#include "modem/readers.h"
#include "pages/status_pages.h"

namespace {

// Maps each byte to the UTF-16 unit of the same value, so test pages can be written as Latin-1
// strings.
std::u16string Widen(const std::string& latin1) {
  std::u16string text;
  for (unsigned char c : latin1) text += static_cast<char16_t>(c);
  return text;
}

TextLines Lines(std::initializer_list<const char*> lines) {
  TextLines text;
  for (const char* line : lines) text.push_back(Widen(line));
  return text;
}

struct TableRow {
  std::string header;
  std::string cells;  // separated by '|'
};

// A table as the modem writes it: "<tr>", the header cell, one cell a line,
// "</tr>".
TextLines Table(std::initializer_list<TableRow> rows) {
  // Each cell goes on its own line after the header cell. getline yields an empty cell for "||"
  // but none for a trailing '|', so "1|0|0||2|" makes five cells.
  TextLines lines = Lines({"<table class=\"std\">"});
  for (const TableRow& row : rows) {
    lines.push_back(u"<tr>");
    lines.push_back(Widen("<td>" + row.header + "</td>"));
    std::istringstream cells(row.cells);
    for (std::string cell; std::getline(cells, cell, '|');) {
      lines.push_back(Widen("<td>" + cell + "</td>"));
    }
    lines.push_back(u"</tr>");
  }
  lines.push_back(u"</table>");
  return lines;
}

// Decodes a NUL-terminated page constant through DecodeBody, as a fetched body would be.
TextLines Decoded(const char* page) {
  TextLines lines;
  DecodeBody(ByteBuffer(page, page + std::char_traits<char>::length(page)), lines);
  return lines;
}

// The fields that hold a value, so that a case shows what the page gave.
class Description {
 public:
  // Unset fields are left out, so a description shows only what the page gave. Names are separated
  // by one space after the first, bools print yes or no, and numbers print with nine significant
  // digits, enough to tell any two floats apart.
  template <typename T>
  Description& Add(const char* name, const std::optional<T>& value) {
    if (!value) return *this;
    text_ << (text_.tellp() > 0 ? " " : "") << name << "=";
    if constexpr (std::is_same_v<T, bool>) {
      text_ << (*value ? "yes" : "no");
    } else {
      text_ << std::setprecision(9) << *value;
    }
    return *this;
  }
  std::string str() const { return text_.str(); }

 private:
  std::ostringstream text_;
};

template <typename Channel>
Description Common(const Channel& c) {
  Description d;
  d.Add("id", c.channel_id).Add("hz", c.frequency_hz).Add("locked", c.locked);
  d.Add("mod", c.modulation);
  return d;
}

std::string Describe(const DownstreamChannel& c) {
  Description d = Common(c);
  d.Add("rx", c.rx_dbmv).Add("mer", c.mer_db);
  return d.Add("pre", c.pre_rs_errors).Add("post", c.post_rs_errors).str();
}

std::string Describe(const UpstreamChannel& c) {
  Description d = Common(c);
  d.Add("tx", c.tx_dbmv);
  // Timeout slots 0 to 3 print as t1 to t4.
  return d.Add("t1", c.timeouts[0])
      .Add("t2", c.timeouts[1])
      .Add("t3", c.timeouts[2])
      .Add("t4", c.timeouts[3])
      .str();
}

template <typename Channel>
std::vector<std::string> Describe(const ChannelTable<Channel>& table) {
  std::vector<std::string> channels;
  for (const Channel& channel : table.channels) channels.push_back(Describe(channel));
  return channels;
}

TEST(ChannelReaderTest, ReadsEveryKnownRowOfTheModemsPages) {
  // The built-in pages read the same with either separator, since a point is taken besides the
  // regional one. No upstream line shows t2 or t4, so the page gives none.
  for (const char separator : {'.', ','}) {
    SCOPED_TRACE(testing::Message() << "separator '" << separator << "'");
    const auto upstream = ReadUpstreamChannels(Decoded(kUpstreamPage), separator);
    EXPECT_EQ(Describe(upstream), (std::vector<std::string>{
                                      "id=1 hz=25800000 mod=ATDMA tx=40.5 t1=12 t3=2",
                                      "id=2 hz=32600000 mod=ATDMA tx=41 t1=10 t3=1",
                                      "id=3 hz=39400000 mod=ATDMA tx=43 t1=0 t3=0",
                                      "id=4 hz=46200000 mod=ATDMA tx=41.5 t1=0 t3=0",
                                  }));
    EXPECT_EQ(upstream.dropped_columns, 0u);

    const auto downstream = ReadDownstreamChannels(Decoded(kDownstreamPage), separator);
    const std::string common = " locked=yes mod=256QAM ";
    EXPECT_EQ(Describe(downstream),
              (std::vector<std::string>{
                  "id=9 hz=331000000" + common + "rx=3.25 mer=38.5 pre=1024 post=11",
                  "id=10 hz=339000000" + common + "rx=2.75 mer=38.25 pre=986 post=0",
                  "id=11 hz=347000000" + common + "rx=3.5 mer=37.75 pre=1001 post=0",
                  "id=12 hz=355000000" + common + "rx=4 mer=38 pre=12 post=0",
                  "id=13 hz=363000000" + common + "rx=3.75 mer=38.5 pre=0 post=0",
                  "id=14 hz=371000000" + common + "rx=2.5 mer=38.25 pre=0 post=0",
                  "id=15 hz=379000000" + common + "rx=3 mer=37.75 pre=3 post=0",
                  "id=16 hz=387000000" + common + "rx=3.25 mer=38 pre=7 post=0",
              }));
    EXPECT_EQ(downstream.dropped_columns, 0u);
  }
}

// The mean of the values a row gave, and how many there were. The cells of
// these pages are exact in binary, so the mean is exact too.
template <typename Channel>
std::pair<Reading, std::int32_t> Mean(const ChannelTable<Channel>& table,
                                      std::optional<Reading> Channel::*field) {
  // Sums in Extended and divides before narrowing to Reading. With no values, the result is a mean
  // of 0 and a count of 0, which is the pair compared against a reading initialised to 0.
  Extended sum = 0;
  std::int32_t count = 0;
  for (const Channel& channel : table.channels) {
    if (!(channel.*field)) continue;
    sum += *(channel.*field);
    ++count;
  }
  return {count > 0 ? static_cast<Reading>(sum / count) : 0, count};
}

struct AverageCase {
  const char* name;
  TextLines upstream;
  TextLines downstream;
  char separator;
};

TEST(ChannelReaderTest, ReadingsAreTheCellsTheAveragesAreMadeOf) {
  // The cases mix placeholders, out-of-range exponents, padded cells, decimal commas, upper-case
  // tags, blank lines and rows without </tr>.
  const AverageCase cases[] = {
      {"the modem's pages", Decoded(kUpstreamPage), Decoded(kDownstreamPage), '.'},
      {"the modem's pages, decimal comma", Decoded(kUpstreamPage), Decoded(kDownstreamPage), ','},
      {"cells the averages skip",
       Table({{"Power Level (dBmV)", "N/A|5|5.0| 41.5 |\t9.0|1e39|4.15e1|abc||-3.5"}}),
       Table({{"Power Level (dBmV)", "3.0|n/a|---|2.5e0|7|38,5"},
              {"RxMER (dB)", "38.0|N/A|1e40|37.0|36.5 dB"},
              {"Pre RS Errors", "1.0|2.0"}}),
       '.'},
      {"decimal comma cells", Table({{"Power Level (dBmV)", "41,5|40.5|1.000,5"}}),
       Table({{"Power Level (dBmV)", "3,25|2,75"}, {"SNR", "38,5|38"}}), ','},
      {"blank lines, upper case tags and a missing </tr>",
       Lines({"<TR>", "", "  <TD>Power Level (dBmV)</TD>", "\t<TD>40.0</TD>  ", "", "<TD>42.0</TD>",
              "<TR>", "<td>T1 Timeouts</td>", "<td>1.0</td>"}),
       Lines({"<tr>", "<td>Power Level (dBmV)</td>", "<td>2.0</td>", "<td>4.0</td><tr>",
              "<td>RxMER (dB)</td>", "<td>n/a</td>", "<td>38.0</td>", "<tr>",
              "<td>Pre RS Errors</td>"}),
       '.'},
  };
  for (const AverageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One CellCounts serves both calls: ReadUpstream sets counts.tx, and ReadDownstream sets
    // counts.rx and counts.mer.
    CellCounts counts;
    Reading tx = 0;
    ReadUpstream(c.upstream, tx, c.separator, &counts);
    const auto upstream = ReadUpstreamChannels(c.upstream, c.separator);
    // The mean and count of the channel fields must equal the average reader's result exactly, so
    // both readers must accept and skip the same cells in every case.
    EXPECT_EQ(Mean(upstream, &UpstreamChannel::tx_dbmv), std::make_pair(tx, counts.tx));

    Reading rx = 0;
    Reading mer = 0;
    ReadDownstream(c.downstream, rx, mer, c.separator, &counts);
    const auto downstream = ReadDownstreamChannels(c.downstream, c.separator);
    EXPECT_EQ(Mean(downstream, &DownstreamChannel::rx_dbmv), std::make_pair(rx, counts.rx));
    EXPECT_EQ(Mean(downstream, &DownstreamChannel::mer_db), std::make_pair(mer, counts.mer));
  }
}

TEST(ChannelReaderTest, CellsWithoutValueKeepTheirColumn) {
  // The averages skip these cells; each channel keeps its place all the same.
  const auto upstream = ReadUpstreamChannels(
      Table({{"Power Level (dBmV)", "N/A|5|5.0| 41.5 |\t9.0|1e39|4.15e1"}}), '.');
  // Column by column: "N/A" and "5" give nothing, "5.0" gives 5, " 41.5 " gives 41.5 despite its
  // spaces, the tab-led 9.0 and "1e39" give nothing, and "4.15e1" gives 41.5.
  EXPECT_EQ(Describe(upstream),
            (std::vector<std::string>{"", "", "tx=5", "tx=41.5", "", "", "tx=41.5"}));
}

struct PageCase {
  const char* name;
  TextLines lines;
  std::vector<std::string> channels;
};

// Reads every case with '.' and requires that no column is dropped.
template <typename Channel, std::size_t kCount>
void ExpectChannels(const PageCase (&cases)[kCount],
                    ChannelTable<Channel> (*read)(const TextLines&, char)) {
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChannelTable<Channel> table = read(c.lines, '.');
    EXPECT_EQ(Describe(table), c.channels);
    EXPECT_EQ(table.dropped_columns, 0u);
  }
}

// Downstream rows are found by a header cell, in any case, that contains known words; extra words
// and units are allowed. Only the first row of each kind is read. The row right after the level
// row is read as MER whatever its header says, unless it is Pre RS Errors.
TEST(ChannelReaderTest, ReadsTheDownstreamPage) {
  // Counters take integers up to 18446744073709551615 and zero fractions such as "12.0" or "14.".
  // Larger values, "-0", "1 2", signed values, exponents and hex give nothing. Frequencies take
  // Hz, with the unit written or not, but not MHz or a fraction. Modulation text is trimmed, and
  // placeholders or overlong text give nothing. A junk cell empties only its own field.
  const PageCase cases[] = {
      {"one unlocked channel with N/A cells",
       Table({{"Channel ID", "1|2|3"},
              {"Lock Status", "Locked|Not Locked|Locked"},
              {"Power Level (dBmV)", "3.5|N/A|-2.5"},
              {"RxMER (dB)", "38.5|N/A|37.0"},
              {"Pre RS Errors", "10|N/A|0"},
              {"Post RS Errors", "1|N/A|0"}}),
       {"id=1 locked=yes rx=3.5 mer=38.5 pre=10 post=1", "id=2 locked=no",
        "id=3 locked=yes rx=-2.5 mer=37 pre=0 post=0"}},
      {"all unlocked",
       Table({{"Lock Status", "Unlocked|not locked|Locking"},
              {"Power Level (dBmV)", "N/A|0.0|N/A"},
              {"RxMER (dB)", "N/A|0.0|---"}}),
       {"locked=no", "locked=no rx=0 mer=0", "locked=no"}},
      {"lock status in any case, placeholders give nothing",
       Table({{"Lock Status", "locked|LOCKED| Locked |---||n/a"}}),
       {"locked=yes", "locked=yes", "locked=yes", "", "", ""}},
      {"counters past 32 bits, up to 64",
       Table({{"Pre RS Errors", "4294967296|96000000000.0|18446744073709551615"},
              {"Post RS Errors", "4294967295|18446744073709551616|99999999999999999999999"}}),
       {"pre=4294967296 post=4294967295", "pre=96000000000", "pre=18446744073709551615"}},
      {"junk cells give nothing and cost no neighbour",
       Table({{"Channel ID", "1|---||abc|-5|1e3|12.5|+3|7|0x10"},
              {"Frequency", "1|2|3|4|5|6|7|8|9|10"},
              {"Post RS Errors", "12.0| 13 |14.|15.00|N/A|-0|1 2|0|6|7"}}),
       {"id=1 hz=1 post=12", "hz=2 post=13", "hz=3 post=14", "hz=4 post=15", "hz=5", "hz=6", "hz=7",
        "hz=8 post=0", "id=7 hz=9 post=6", "hz=10 post=7"}},
      {"frequency in Hz, the unit written or not",
       Table({{"Frequency (Hz)", "331000000|339000000 Hz|347000000Hz|355 MHz|355.5|hz"}}),
       {"hz=331000000", "hz=339000000", "hz=347000000"}},
      {"modulation text, placeholders and overlong cells give nothing",
       Table({{"Modulation", "256QAM|---|| 64QAM |QAM with a name far longer than any|N/A"}}),
       {"mod=256QAM", "", "", "mod=64QAM", "", ""}},
      {"headers in any case, with extra words and units",
       Table({{"CHANNEL ID", "5"},
              {"Downstream Frequency", "330000000"},
              {"lock status (QAM Lock/FEC Sync/MPEG Lock)", "Locked"},
              {"Modulation Type", "64QAM"},
              {"Power Level", "1.5"},
              {"Signal to Noise Ratio", "35.0"},
              {"PRE RS ERRORS (corrected)", "4"},
              {"Post RS Errors (uncorrectable)", "2"}}),
       {"id=5 hz=330000000 locked=yes mod=64QAM rx=1.5 mer=35 pre=4 post=2"}},
      {"rows of unequal lengths",
       Table({{"Channel ID", "1|2|3|4"},
              {"Power Level (dBmV)", "1.5|2.5"},
              {"RxMER (dB)", "38.0|37.0|36.0"},
              {"Post RS Errors", "|||9"}}),
       {"id=1 rx=1.5 mer=38", "id=2 rx=2.5 mer=37", "id=3 mer=36", "id=4 post=9"}},
      {"Pre RS errors right after the level row: no MER row",
       Table({{"Power Level (dBmV)", "1.5|2.5"}, {"Pre RS Errors", "3|4"}}),
       {"rx=1.5 pre=3", "rx=2.5 pre=4"}},
      {"the row after the level row is MER whatever it is called",
       Table({{"Power Level (dBmV)", "1.5"}, {"Channel ID", "38.0"}, {"Channel ID", "7"}}),
       {"id=7 rx=1.5 mer=38"}},
      {"the first row of a kind counts",
       Table({{"Power Level (dBmV)", "1.5"},
              {"RxMER (dB)", "38.0"},
              {"Power Level (dBmV)", "9.5|9.5"},
              {"RxMER (dB)", "9.0|9.0"},
              {"Post RS Errors", "1"},
              {"Post RS Errors", "2|2"}}),
       {"rx=1.5 mer=38 post=1"}},
      {"unknown rows, and cells outside any row, make no channel",
       Lines({"<td>Channel ID</td>", "<td>1</td>", "<td>2</td>", "<tr>",
              "<th colspan=\"3\">Downstream</th>", "<td>x</td>", "<td>y</td>", "</tr>", "<tr>",
              "<td>Symbol Rate (Msym/sec)</td>", "<td>6.952000</td>", "<td>6.952000</td>", "<tr>",
              "<td>Channel ID</td>", "<td>4</td>", "</tr>"}),
       {"id=4"}},
      {"header cells written as <th>, tags with attributes, no </tr>",
       Lines({"<tr class=\"odd\">", "<th>Channel ID</th>", "<td>1</td>",
              "<td align=\"right\">2</td>", "<tr>", "<TH class=\"h\">Post RS Errors</TH>",
              "<TD>5</TD>", "<td style=\"x\">6</td>"}),
       {"id=1 post=5", "id=2 post=6"}},
      {"a row opened on the line of its header cell",
       Lines({"<tr><td>Channel ID</td>", "<td>3</td>", "</tr><tr><td>Post RS Errors</td>",
              "<td>8</td>"}),
       {"id=3 post=8"}},
      {"a line holding n/a opens no row, as for the averages",
       Lines({"<tr>", "<td>Power Level (dBmV)</td>", "<td>2.0</td>", "<tr><!-- n/a -->",
              "<td>4.0</td>", "<tr>", "<td>RxMER (dB)</td>", "<td>38.0</td>"}),
       {"rx=2 mer=38", "rx=4"}},
      {"no table", Lines({"<html>", "<body>Please log in</body>", "</html>"}), {}},
  };
  // A channel's column is its cell's position in each row, so shorter rows fill the leading
  // channels. Cells outside any known row open no channel. A <tr> line that also holds n/a opens
  // no row, so the cells after it continue the row before.
  ExpectChannels(cases, ReadDownstreamChannels);
}

TEST(ChannelReaderTest, ReadsTheUpstreamPage) {
  // Upstream timeouts take "12.0" and values past 32 bits, while "---" and "-1" give nothing. Lock
  // status appears only where a row gives it, no row is taken as MER, and downstream-only rows
  // yield no channel.
  const PageCase cases[] = {
      {"timeouts as the modem writes them, past 32 bits too",
       Table({{"Channel ID", "3|4"},
              {"Power Level (dBmV)", "41.5|N/A"},
              {"T1 Timeouts", "12.0|0.0"},
              {"T2 Timeouts", "---|1"},
              {"T3 Timeouts", "4294967297.0|N/A"},
              {"T4 Timeouts", "1|-1"}}),
       {"id=3 tx=41.5 t1=12 t3=4294967297 t4=1", "id=4 t1=0 t2=1"}},
      {"no lock status row: nothing said", Table({{"Power Level (dBmV)", "41.5"}}), {"tx=41.5"}},
      {"a lock status row",
       Table({{"Lock Status", "Locked|Not Locked"}, {"Power Level (dBmV)", "41.5|N/A"}}),
       {"locked=yes tx=41.5", "locked=no"}},
      {"no MER row upstream: the row after the level row is read for itself",
       Table({{"Power Level (dBmV)", "41.5"}, {"Modulation", "ATDMA"}}),
       {"mod=ATDMA tx=41.5"}},
      {"downstream rows mean nothing upstream",
       Table({{"Post RS Errors", "1"}, {"Pre RS Errors", "2"}}),
       {}},
  };
  ExpectChannels(cases, ReadUpstreamChannels);
}

TEST(ChannelReaderTest, ACellCutBeforeItsClosingTagGivesNothing) {
  // The end of a body cut off inside a cell: "<td>123" of "<td>123456</td>"
  // is no count, and neither is a cut id, frequency or lock cell.
  const PageCase cases[] = {
      {"a counter cut inside its digits",
       Lines({"<tr>", "<td>Channel ID</td>", "<td>1</td>", "<td>2</td>", "<tr>",
              "<td>Post RS Errors</td>", "<td>123456</td>", "<td>123"}),
       {"id=1 post=123456", "id=2"}},
      {"the last id, frequency and lock cells cut",
       Lines({"<tr>", "<td>Channel ID</td>", "<td>1</td>", "<td>2</td>", "<td>3", "<tr>",
              "<td>Frequency</td>", "<td>100</td>", "<td>200</td>", "<td>30", "<tr>",
              "<td>Lock Status</td>", "<td>Locked</td>", "<td>Lock"}),
       {"id=1 hz=100 locked=yes", "id=2 hz=200"}},
      {"a cell closed on the next line is cut too",
       Lines({"<tr>", "<td>Channel ID</td>", "<td>7", "</td>", "<td>8</td>"}),
       {"id=8"}},
  };
  // Only a cell closed by </td> on its own line counts, so "<td>7" followed by "</td>" gives no
  // id, and the one channel left carries id 8.
  ExpectChannels(cases, ReadDownstreamChannels);
  const auto upstream = ReadUpstreamChannels(Lines({"<tr>", "<td>Channel ID</td>", "<td>1</td>",
                                                    "<tr>", "<td>T4 Timeouts</td>", "<td>12"}),
                                             '.');
  // The cut T4 cell adds nothing, so the single channel shows only its id.
  EXPECT_EQ(Describe(upstream), (std::vector<std::string>{"id=1"}));
}

struct KeyCase {
  const char* name;
  TextLines lines;
  std::vector<std::string> channels;
  std::size_t repeated_keys;
};

TEST(ChannelReaderTest, ChannelsAreKeyedByIdAndFrequency) {
  // Columns are keyed by id and frequency. A column whose id and frequency are both 0 or empty is
  // no channel, and id 0 and no id make the same key. A repeated key keeps its first column and
  // adds one to repeated_keys, while a repeated id on another frequency is a new channel. An
  // unlocked column is dropped when a frequency row gives it no frequency. A table without any ids
  // or frequencies keeps every column. A lock cell starting with "Locked", in any case, counts as
  // locked.
  const KeyCase cases[] = {
      {"unused slots, 0 and empty alike, are no channels",
       Table({{"Channel ID", "1|0|0||2|"}, {"Frequency", "100|0||0|200|"}}),
       {"id=1 hz=100", "id=2 hz=200"},
       0},
      {"a repeated id on another frequency is another channel",
       Table({{"Channel ID", "3|3|3"}, {"Frequency", "100|200|100"}, {"Post RS Errors", "1|2|3"}}),
       {"id=3 hz=100 post=1", "id=3 hz=200 post=2"},
       1},
      {"a repeated id without frequencies: the first stands",
       Table({{"Channel ID", "1|2|1|2"}, {"Post RS Errors", "5|6|7|8"}}),
       {"id=1 post=5", "id=2 post=6"},
       2},
      {"id 0 and no id are one key",
       Table({{"Channel ID", "0||5"}, {"Frequency", "100|100|100"}}),
       {"id=0 hz=100", "id=5 hz=100"},
       1},
      {"an unlocked column without a frequency is an empty tuner",
       Table({{"Channel ID", "1|2|3"},
              {"Frequency", "100|0|300"},
              {"Lock Status", "Locked|Not Locked|Not Locked"}}),
       {"id=1 hz=100 locked=yes", "id=3 hz=300 locked=no"},
       0},
      {"without a frequency row an unlocked channel stays",
       Table({{"Channel ID", "1|2"}, {"Lock Status", "Locked|Not Locked"}}),
       {"id=1 locked=yes", "id=2 locked=no"},
       0},
      {"a lock cell counts as locked when it starts with Locked",
       Table({{"Channel ID", "1|2|3|4|5"},
              {"Lock Status", "Locked (QAM256)|LOCKED|locked/sync|Not Locked|Unlocked"}}),
       {"id=1 locked=yes", "id=2 locked=yes", "id=3 locked=yes", "id=4 locked=no",
        "id=5 locked=no"},
       0},
      {"a table without ids or frequencies keeps its columns",
       Table({{"Power Level (dBmV)", "1.5|N/A|2.5"}}),
       {"rx=1.5", "", "rx=2.5"},
       0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto downstream = ReadDownstreamChannels(c.lines, '.');
    EXPECT_EQ(Describe(downstream), c.channels);
    EXPECT_EQ(downstream.repeated_keys, c.repeated_keys);
  }
  // Upstream keys columns the same way. Column 0 has neither id nor frequency, column 2 repeats
  // column 1's key, and column 3 is unlocked with frequency 0. That leaves one channel and one
  // repeated key.
  const auto upstream = ReadUpstreamChannels(Table({{"Channel ID", "0|1|1|2"},
                                                    {"Frequency", "0|100|100|0"},
                                                    {"Lock Status", "|||Not Locked"}}),
                                             '.');
  EXPECT_EQ(Describe(upstream), (std::vector<std::string>{"id=1 hz=100"}));
  EXPECT_EQ(upstream.repeated_keys, 1u);
}

// Counts accept the point always and the regional separator only when it is passed. "1,0" gives 1
// only with ',', "2.0" gives 2 with either, and "3,5" is no whole number under either.
TEST(ChannelReaderTest, CountsTakeTheRegionalSeparatorBesidesThePoint) {
  const TextLines page = Table({{"Channel ID", "1,0|2.0|3,5"}});
  EXPECT_EQ(Describe(ReadDownstreamChannels(page, ',')),
            (std::vector<std::string>{"id=1", "id=2"}));
  EXPECT_EQ(Describe(ReadDownstreamChannels(page, '.')), (std::vector<std::string>{"id=2"}));
}

// Modulation is converted from UTF-16 to UTF-8, surrogate pairs included; a lone surrogate becomes
// U+FFFD, the bytes EF BF BD.
TEST(ChannelReaderTest, ModulationIsGivenInUtf8) {
  TextLines lines = Lines({"<tr>", "<td>Modulation</td>"});
  lines.push_back(u"<td>\u00C4TDMA</td>");
  lines.push_back(u"<td>QAM\u2212256</td>");
  lines.push_back(u"<td>\U0001F4E1</td>");
  lines.push_back(std::u16string(u"<td>lone ") + char16_t{0xD800} + u"</td>");
  EXPECT_EQ(Describe(ReadUpstreamChannels(lines, '.')),
            (std::vector<std::string>{"mod=\xC3\x84TDMA",
                                      "mod=QAM\xE2\x88\x92"
                                      "256",
                                      "mod=\xF0\x9F\x93\xA1", "mod=lone \xEF\xBF\xBD"}));
}

// Three rows of 50000 columns each exceed the cap. Only the first kMaxChannelsPerPage channels are
// kept, and the last one, id 128, marks the cap. dropped_columns counts each column past the cap
// once, not once per row. The one-cell Post RS Errors row that follows still lands in the first
// channel.
TEST(ChannelReaderTest, KeepsTheFirstChannelsOfAHugeTableAndCountsTheRest) {
  constexpr std::size_t kColumns = 50000;
  TextLines lines;
  for (const char* header : {"Channel ID", "Power Level (dBmV)", "RxMER (dB)"}) {
    lines.push_back(u"<tr>");
    lines.push_back(Widen(std::string("<td>") + header + "</td>"));
    for (std::size_t i = 0; i < kColumns; ++i) {
      lines.push_back(Widen("<td>" + std::to_string(i + 1) + ".0</td>"));
    }
  }
  // A narrower row after the wide ones still counts for its channels.
  for (const char* line : {"<tr>", "<td>Post RS Errors</td>", "<td>7</td>"}) {
    lines.push_back(Widen(line));
  }

  const auto table = ReadDownstreamChannels(lines, '.');
  ASSERT_EQ(table.channels.size(), kMaxChannelsPerPage);
  EXPECT_EQ(table.dropped_columns, kColumns - kMaxChannelsPerPage);
  EXPECT_EQ(Describe(table.channels.front()), "id=1 rx=1 mer=1 post=7");
  EXPECT_EQ(Describe(table.channels.back()), "id=128 rx=128 mer=128");
}

}  // namespace
