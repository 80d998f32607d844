/*
 * Checks each modem family's reader against stored device pages. For every case, FindFamily picks
 * the family by name, PageBody supplies the stored body, and family->read turns it into downstream
 * and upstream ChannelTables. Those tables are compared field by field with the expected channels,
 * and AverageChannels must count the expected number of channels. Further tests check that
 * is_its_page, working on ReadHtmlTables output, tells each family's page from every other and
 * from login, logout and redirect pages. They also cover name and model lookup, the
 * basic-authentication flags and paths, and bodies cut off at every byte.
 */
#include "modem/families/families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modem/families/channel_averages.h"
#include "modem/tables/channel_rows.h"
#include "page_files.h"

namespace {

using Count = std::optional<std::uint64_t>;
// Short aliases keep each row of the case table on one line.
constexpr ChannelKind kScQam = ChannelKind::kScQam;
constexpr ChannelKind kOfdm = ChannelKind::kOfdm;
constexpr ChannelKind kOfdma = ChannelKind::kOfdma;
// 2^32, used in expected error counters such as k2To32 + 3; a reader that kept only 32 bits of a
// counter would wrap these values and fail the comparison.
constexpr std::uint64_t k2To32 = 4294967296;

// One channel as a case expects it, with the fields in the order of the brace initialisers in
// FamilyCases. A nullopt (written `no` there) requires the reader to leave that field empty, not
// zero.
struct ExpectedDownstream {
  ChannelKind kind;
  Count channel_id;
  Count frequency_hz;
  std::optional<bool> locked;
  std::optional<std::string> modulation;
  std::optional<Reading> rx_dbmv;
  std::optional<Reading> mer_db;
  Count pre_rs_errors;
  Count post_rs_errors;
};

// The upstream counterpart of ExpectedDownstream: it has no MER and no error counters, and tx_dbmv
// takes the place of the receive level.
struct ExpectedUpstream {
  ChannelKind kind;
  Count channel_id;
  Count frequency_hz;
  std::optional<bool> locked;
  std::optional<std::string> modulation;
  std::optional<Reading> tx_dbmv;
};

// One stored page, the family that must read it, and exactly which channels it must yield, in page
// order.
struct FamilyCase {
  const char* family;
  const char* page;  // below tests/modem/families/pages
  std::vector<ExpectedDownstream> downstream;
  std::vector<ExpectedUpstream> upstream;
  // Channels in the averages: RX (and MER), TX.
  std::int32_t rx_count;
  std::int32_t tx_count;
  // The page the family tells itself by, where that is not its data page
  // (a login page).
  const char* own_page = nullptr;
};

// The table is a function-local static, so it is built on the first call and every later call
// returns a reference to the same vector. The std::any_of call in the first test relies on this,
// because it takes begin() and end() from two separate calls.
const std::vector<FamilyCase>& FamilyCases() {
  // A short spelling of nullopt for the many absent fields in the initialisers below.
  const auto no = std::nullopt;
  static const std::vector<FamilyCase> cases = {
      {"sb6141",
       "sb6141/cmSignalData.htm",
       // Page order; codewords joined by id from a table in another order.
       {{kScQam, 3, 555000000, no, "QAM256", 4.0f, 39.0f, 4294967308u, 7u},
        {kScQam, 4, 561000000, no, "QAM256", 3.0f, 38.0f, 0u, 0u},
        {kScQam, 1, 543000000, no, "QAM256", -1.0f, 40.0f, 11u, 1u},
        {kScQam, 2, 549000000, no, "QAM256", 0.0f, 37.0f, 20u, 0u}},
       {{kScQam, 7, 30600000, no, "[3] QPSK [1] 16QAM [2] 64QAM", 49.0f},
        {kScQam, 8, 37000000, no, "[3] QPSK [1] 16QAM [2] 64QAM", 48.0f}},
       4,
       2},
      {"sb6141",
       "sb6141/cmSignalData-scm02.htm",
       // Firmware 1.0.7.3 titles the codewords table "Signal Status
       // (Codewords)": the same page, the same channels.
       {{kScQam, 3, 555000000, no, "QAM256", 4.0f, 39.0f, 4294967308u, 7u},
        {kScQam, 4, 561000000, no, "QAM256", 3.0f, 38.0f, 0u, 0u},
        {kScQam, 1, 543000000, no, "QAM256", -1.0f, 40.0f, 11u, 1u},
        {kScQam, 2, 549000000, no, "QAM256", 0.0f, 37.0f, 20u, 0u}},
       {{kScQam, 7, 30600000, no, "[3] QPSK [1] 16QAM [2] 64QAM", 49.0f},
        {kScQam, 8, 37000000, no, "[3] QPSK [1] 16QAM [2] 64QAM", 48.0f}},
       4,
       2},
      {"sb6183",
       "sb6183/RgConnect.asp",
       {{kScQam, 7, 591000000, true, "QAM256", 1.2f, 40.1f, 12u, 0u},
        {kScQam, 8, 597000000, true, "QAM256", 0.0f, 39.8f, 5000000003u, 3u},
        {kScQam, 5, 579000000, true, "QAM256", -2.5f, 38.6f, 2 * k2To32 - 2, k2To32 - 1},
        {kScQam, 9, 603000000, false, no, no, no, no, no}},
       {{kScQam, 3, 30400000, true, no, 48.3f}, {kScQam, 4, 36800000, true, no, 47.8f}},
       3,
       2},
      {"sb6190",
       "sb6190/cgi-bin/status",
       {{kScQam, 1, 669000000, true, "256QAM", 2.4f, 40.37f, 127u, 4u},
        {kScQam, 2, 675000000, true, "256QAM", -0.6f, 39.95f, 6000000000u, 0u},
        {kScQam, 3, 681250000, true, "256QAM", 1.1f, 40.02f, 0u, 0u},
        {kScQam, 14, 747000000, false, no, no, no, no, no}},
       // Rows without </tr>.
       {{kScQam, 1, 25700000, true, no, 44.5f},
        {kScQam, 2, 19300000, true, no, 45.25f},
        {kScQam, 3, 32300000, false, no, no}},
       3,
       2},
      {"sb8200",
       "sb8200/cmconnectionstatus.html",
       {{kScQam, 21, 435000000, true, "QAM256", 6.2f, 43.3f, 5u, 0u},
        {kScQam, 22, 441000000, true, "QAM256", 5.9f, 43.1f, k2To32 + 3, 2u},
        {kScQam, 24, 453000000, true, "QAM256", -0.4f, 42.8f, 0u, 0u},
        {kOfdm, 159, 722000000, true, "Other", 0.0f, 41.5f, 3900000000u, 0u}},
       {{kScQam, 3, 30600000, true, no, 41.0f},
        {kScQam, 4, 36600000, true, no, 42.5f},
        {kOfdma, 41, 39800000, true, no, 36.2f}},
       3,
       2},
      {"cm820b",
       "cm820b/cgi-bin/status_cgi",
       // No lock column: the channels listed are locked but for one without
       // any value.
       {{kScQam, 5, 602000000, no, "256QAM", 4.1f, 38.2f, 15u, 0u},
        {kScQam, 6, 610000000, no, "256QAM", 3.82f, 37.94f, k2To32 + 2, 2u},
        {kScQam, 7, 618000000, no, "256QAM", 0.0f, 36.5f, 0u, 0u},
        {kScQam, 8, 626000000, false, no, no, no, no, no}},
       {{kScQam, 3, 36000000, no, "64QAM", 44.0f}, {kScQam, 4, 42500000, no, "32QAM", 45.25f}},
       3,
       2},
      {"tc4400",
       "tc4400/cmconnectionstatus.html",
       // The unlocked row at "0 Hz" is an empty tuner, though it has an id,
       // and the zero US slot an unused one: neither is a channel.
       {{kScQam, 1, 578000000, true, "QAM256", 3.0f, 40.1f, 13u, 1u},
        {kScQam, 2, 586000000, true, "QAM256", -1.2f, 39.6f, k2To32 + 4, 0u},
        {kOfdm, 33, 722000000, true, "0,1,2,3", 5.5f, 41.0f, 3000000017u, 17u}},
       {{kScQam, 1, 30800000, true, "ATDMA", 47.0f},
        {kScQam, 2, 37200000, true, "ATDMA", 46.5f},
        {kOfdma, 9, 44000000, true, "3, 4, 5, 9, 3, 4, 5, 9", 43.25f}},
       2,
       2},
      {"cm600",
       "cm600/DocsisStatus.asp",
       // The tables, not the stale lists of the page's script.
       {{kScQam, 17, 573000000, true, "QAM256", 6.6f, 40.9f, k2To32 + 5, 2u},
        {kScQam, 18, 579000000, true, "QAM256", 6.2f, 40.5f, 0u, 0u},
        {kScQam, 19, 585000000, true, "QAM256", -0.3f, 39.7f, 97u, 9u}},
       {{kScQam, 1, 40400000, true, no, 42.5f}, {kScQam, 2, 33600000, true, no, 43.0f}},
       3,
       2},
      {"c3700",
       "c3700/DocsisStatus.htm",
       // The live lists, not the samples in comments or in the tables.
       {{kScQam, 5, 603000000, true, "QAM256", 4.1f, 40.2f, 20u, 3u},
        {kScQam, 6, 609000000, true, "QAM256", 3.0f, 44.0f, k2To32, 0u},
        {kScQam, 7, 615000000, false, no, no, no, no, no},
        {kOfdm, 33, 762000000, true, "0 ,1 ,2", 11.18f, 40.8f, k2To32 + 13, 12u}},
       {{kScQam, 1, 17800000, true, no, 54.3f},
        {kScQam, 2, 24200000, true, no, 53.0f},
        {kOfdma, 41, 19725000, true, "3 ,4 ,11 ,12", 44.5f}},
       2,
       2},
      {"mb7621",
       "mb7621/MotoConnection.asp",
       // Frequencies in bare MHz; the totals row and the unused upstream
       // slots are no channels.
       {{kScQam, 7, 591000000, true, "QAM256", 1.2f, 40.8f, 12u, 0u},
        {kScQam, 1, 555000000, true, "QAM256", 0.5f, 41.4f, 3u, 0u},
        {kScQam, 2, 561000000, true, "QAM256", -4.3f, 38.9f, 152u, 7u},
        {kScQam, 3, 567000000, true, "QAM256", 0.0f, 40.1f, 0u, 0u},
        {kScQam, 4, 573000000, true, "QAM256", -0.8f, 40.3f, 23u, 2u},
        {kScQam, 5, 579000000, true, "QAM256", 2.1f, 41.0f, 10u, 1u},
        {kScQam, 6, 585000000, true, "QAM256", 1.9f, 40.9f, 306u, 5u},
        {kScQam, 8, 597000000, true, "QAM256", 0.7f, 40.6f, 0u, 0u}},
       {{kScQam, 1, 24000000, true, no, 36.2f},
        {kScQam, 2, 30400000, true, no, 37.0f},
        {kScQam, 3, 36800000, true, no, 37.5f},
        {kScQam, 4, 17600000, true, no, 35.8f}},
       8,
       4},
      // The login builds' data pages, read by the readers of their layouts.
      {"sb8200",
       "sb8200-token/cmconnectionstatus.html",
       // Two OFDM rows reporting one shared counter, each kept as it is.
       {{kScQam, 21, 435000000, true, "QAM256", 6.2f, 43.3f, 5u, 0u},
        {kScQam, 22, 441000000, true, "QAM256", 5.9f, 43.1f, k2To32 + 3, 2u},
        {kScQam, 24, 453000000, true, "QAM256", -0.4f, 42.8f, 0u, 0u},
        {kOfdm, 159, 722000000, true, "Other", 0.0f, 41.5f, 3812345695u, 17u},
        {kOfdm, 160, 818000000, true, "Other", 2.6f, 40.7f, 3812345695u, 17u}},
       {{kScQam, 3, 30600000, true, no, 41.0f},
        {kScQam, 4, 36600000, true, no, 42.5f},
        {kOfdma, 41, 39800000, true, no, 36.2f}},
       3,
       2},
      {"sb6190",
       "sb6190-nonce/cgi-bin/status",
       {{kScQam, 1, 669000000, true, "256QAM", 2.4f, 40.37f, 127u, 4u},
        {kScQam, 2, 675000000, true, "256QAM", -0.6f, 39.95f, 6000000000u, 0u},
        {kScQam, 3, 681250000, true, "256QAM", 1.1f, 40.02f, 0u, 0u},
        {kScQam, 14, 747000000, false, no, no, no, no, no}},
       {{kScQam, 1, 25700000, true, no, 44.5f},
        {kScQam, 2, 19300000, true, no, 45.25f},
        {kScQam, 3, 32300000, false, no, no}},
       3,
       2},
      {"cm820b",
       "cm3500b/cgi-bin/status_cgi",
       // The QAM tables, then the OFDM and OFDMA rows: no id, lock, counter
       // or (downstream) level; the lower band edge as the frequency, the
       // data subcarriers' MER, the upstream level from the ninth cell.
       {{kScQam, 9, 555000000, no, "256QAM", 1.7f, 40.37f, 112u, 0u},
        {kScQam, 10, 561000000, no, "256QAM", 1.45f, 40.18f, k2To32 + 6, 3u},
        {kScQam, 11, 567000000, no, "256QAM", -0.25f, 39.96f, 0u, 0u},
        {kOfdm, no, 702000000, no, no, no, 41.0f, no, no},
        {kOfdm, no, 846000000, no, no, no, 40.0f, no, no}},
       {{kScQam, 1, 16400000, no, "64QAM", 44.25f},
        {kScQam, 2, 22800000, no, "64QAM", 44.5f},
        {kOfdma, no, 29800000, no, no, 45.0f}},
       3,
       2},
      {"c3700",
       "cm2000/DocsisStatus.htm",
       // Units on the locked upstream records only; the empty slots (a bare
       // frequency 0 upstream) are no channels; the diagnostics list is not
       // read.
       {{kScQam, 17, 507000000, true, "QAM256", 2.9f, 46.3f, 12u, 0u},
        {kScQam, 18, 513000000, true, "QAM256", 3.0f, 44.0f, k2To32 + 11, 6u},
        {kScQam, 19, 519000000, true, "QAM256", -6.1f, 40.1f, 0u, 0u},
        {kScQam, 20, 525000000, false, no, no, no, no, no},
        {kOfdm, 193, 690000000, true, "0 ,1 ,2 ,3", 8.4f, 42.1f, 1290u, 56u}},
       {{kScQam, 1, 17800000, true, no, 37.5f},
        {kScQam, 2, 24200000, true, no, 38.25f},
        {kScQam, 3, 30600000, true, no, 39.0f},
        {kOfdma, 41, 36600000, true, "0 ,1 ,3", 40.75f}},
       3,
       3},
      {"mb8611",
       "mb8611/hnap/GetMultipleHNAPs.json",
       // MHz with one decimal, " 1.4" powers, the OFDM PLC record.
       {{kScQam, 20, 543000000, true, "QAM256", 1.4f, 45.1f, 12u, 0u},
        {kScQam, 17, 525000000, true, "QAM256", 0.9f, 44.8f, 3u, 0u},
        {kScQam, 18, 531000000, true, "QAM256", 0.0f, 44.6f, 0u, 0u},
        {kScQam, 19, 537000000, true, "QAM256", -0.6f, 44.3f, 43u, 2u},
        {kScQam, 21, 549000000, true, "QAM256", -4.1f, 42.0f, 1039u, 17u},
        {kScQam, 22, 555000000, true, "QAM256", 2.3f, 45.4f, 0u, 0u},
        {kScQam, 23, 561000000, true, "QAM256", 2.0f, 45.2f, 7u, 0u},
        {kScQam, 24, 567000000, true, "QAM256", 1.7f, 45.0f, 0u, 0u},
        {kOfdm, 159, 693000000, true, "OFDM PLC", 3.2f, 41.6f, 2210456789u, 0u}},
       {{kScQam, 1, 16400000, true, "SC-QAM", 44.3f},
        {kScQam, 2, 22800000, true, "SC-QAM", 44.8f},
        {kScQam, 3, 29200000, true, "SC-QAM", 45.0f},
        {kScQam, 4, 35600000, true, "SC-QAM", 45.5f},
        {kOfdma, 41, 40100000, true, "OFDMA", 39.0f}},
       8,
       4,
       "mb8611/Login.html"},
  };
  // A reference to the static table, never a copy.
  return cases;
}

// Pages a modem answers instead of its data page (login, logout, a redirect
// by script): no family takes one for its data.
const char* const kNotDataPages[] = {
    "mb7621/login.asp",        "mb7621/logout.asp",  "sb8200-token/login.html",
    "sb6190-nonce/login.html", "cm3500b/login.html", "cm2000/redirect.html",
    "cm2000/Login.htm",        "cm2000/Logout.htm",
};

// Compares a read downstream table with the expected channels, in order and field by field.
void ExpectChannels(const ChannelTable<DownstreamChannel>& table,
                    const std::vector<ExpectedDownstream>& expected) {
  // ASSERT_EQ returns only from this helper, not from the calling test, so on a size mismatch the
  // caller still goes on to its upstream and average checks; indexing below is safe because both
  // sizes are then equal.
  ASSERT_EQ(table.channels.size(), expected.size());
  // Every case expects dropped_columns to be zero.
  EXPECT_EQ(table.dropped_columns, 0u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Names the channel index in any failure message, because several channels in a page share
    // most of their values.
    SCOPED_TRACE("downstream channel " + std::to_string(i));
    const DownstreamChannel& got = table.channels[i];
    const ExpectedDownstream& want = expected[i];
    EXPECT_EQ(got.kind, want.kind);
    // EXPECT_EQ on std::optional passes only when both sides are empty or both hold equal values,
    // so an id the page lacks must stay empty.
    EXPECT_EQ(got.channel_id, want.channel_id);
    EXPECT_EQ(got.frequency_hz, want.frequency_hz);
    EXPECT_EQ(got.locked, want.locked);
    EXPECT_EQ(got.modulation, want.modulation);
    // Readings are compared as floats for exact equality, so the reader's parse must produce the
    // same float as the literal in the case, for example 40.37f.
    EXPECT_EQ(got.rx_dbmv, want.rx_dbmv);
    EXPECT_EQ(got.mer_db, want.mer_db);
    EXPECT_EQ(got.pre_rs_errors, want.pre_rs_errors);
    EXPECT_EQ(got.post_rs_errors, want.post_rs_errors);
  }
}

// The upstream counterpart of the downstream ExpectChannels, with the same size and dropped-column
// rules.
void ExpectChannels(const ChannelTable<UpstreamChannel>& table,
                    const std::vector<ExpectedUpstream>& expected) {
  ASSERT_EQ(table.channels.size(), expected.size());
  EXPECT_EQ(table.dropped_columns, 0u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("upstream channel " + std::to_string(i));
    const UpstreamChannel& got = table.channels[i];
    const ExpectedUpstream& want = expected[i];
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.channel_id, want.channel_id);
    EXPECT_EQ(got.frequency_hz, want.frequency_hz);
    EXPECT_EQ(got.locked, want.locked);
    EXPECT_EQ(got.modulation, want.modulation);
    EXPECT_EQ(got.tx_dbmv, want.tx_dbmv);
    // None of the stored pages yields timeout counts, so every entry in the channel's timeouts
    // must be empty.
    for (const auto& timeouts : got.timeouts) EXPECT_FALSE(timeouts.has_value());
  }
}

// The first loop requires each registered family to have at least one stored case. A family added
// without a page therefore fails here.
TEST(FamiliesTest, EachFamilyReadsItsPageIntoChannels) {
  for (const Family& family : AllFamilies()) {
    SCOPED_TRACE(family.name);
    EXPECT_TRUE(std::any_of(FamilyCases().begin(), FamilyCases().end(),
                            [&](const FamilyCase& c) { return family.name == c.family; }));
  }
  // Runs each case through the whole path: lookup by name, then read, then field comparison, then
  // averaging.
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.page);
    const Family* family = FindFamily(c.family);
    ASSERT_NE(family, nullptr);
    // An empty body stops this case with an assertion before read is called.
    const std::string_view body = PageBody(c.page);
    ASSERT_FALSE(body.empty());
    // read takes a braced list of bodies, here a single one; an empty optional means the family
    // did not accept the page.
    const std::optional<FamilyPages> pages = family->read({body});
    ASSERT_TRUE(pages.has_value());
    ExpectChannels(pages->downstream, c.downstream);
    ExpectChannels(pages->upstream, c.upstream);
    // The averages are taken over the tables just read. How many channels are counted therefore
    // depends on each channel's kind, lock state and values, as the expectations in the table
    // show.
    const ChannelAverages averages = AverageChannels(pages->downstream, pages->upstream);
    EXPECT_EQ(averages.rx.count, c.rx_count);
    EXPECT_EQ(averages.mer.count, c.rx_count);
    EXPECT_EQ(averages.tx.count, c.tx_count);
  }
}

// A family's page is its own and no other's, even asked on the other's path.
TEST(FamiliesTest, FingerprintsTellEveryPageApart) {
  // For mb8611 the data page is JSON, so fingerprinting uses own_page (its login page) in its
  // place; every other case fingerprints its data page.
  for (const FamilyCase& page_case : FamilyCases()) {
    const std::string_view body =
        PageBody(page_case.own_page != nullptr ? page_case.own_page : page_case.page);
    const HtmlPage page = ReadHtmlTables(body);
    for (const Family& family : AllFamilies()) {
      SCOPED_TRACE(std::string(family.name) + " on " + page_case.page);
      // Each family is asked with its own first path rather than the page's path, so recognition
      // has to rest on the page content. Exactly the case's family must answer yes, and every
      // other family must answer no.
      EXPECT_EQ(family.is_its_page(family.paths.front(), page, body),
                family.name == page_case.family);
    }
  }
}

// Each login, logout or redirect page must be refused by every family, both by the fingerprint and
// by read.
TEST(FamiliesTest, NoFamilyTakesALoginPageForItsData) {
  for (const char* name : kNotDataPages) {
    const std::string_view body = PageBody(name);
    ASSERT_FALSE(body.empty()) << name;
    const HtmlPage page = ReadHtmlTables(body);
    for (const Family& family : AllFamilies()) {
      SCOPED_TRACE(std::string(family.name) + " on " + name);
      EXPECT_FALSE(family.is_its_page(family.paths.front(), page, body));
      EXPECT_FALSE(family.read({body}).has_value());
    }
  }
}

TEST(FamiliesTest, ReadersSayWhenAPageIsNotTheirs) {
  // A generic login form, built inline so that it matches no stored device page.
  const std::string_view login =
      "<html><head><title>Login</title></head><body><form id=\"login_form\" method=\"post\">"
      "<input name=\"username\"><input name=\"password\" type=\"password\"></form></body></html>";
  const std::string_view unauthorized =
      "<html><head><title>HTTP 401 - Unauthorized</title></head><body></body></html>";
  // read with no bodies at all, an empty body, the login form and the 401 page must all give no
  // pages, and is_its_page must refuse the last three.
  for (const Family& family : AllFamilies()) {
    SCOPED_TRACE(family.name);
    EXPECT_FALSE(family.read({}).has_value());
    for (const std::string_view body : {std::string_view(), login, unauthorized}) {
      EXPECT_FALSE(family.read({body}).has_value());
      EXPECT_FALSE(family.is_its_page(family.paths.front(), ReadHtmlTables(body), body));
    }
  }
}

// Lookup accepts family names and device model names in upper or lower case. The failing rows show
// that neither a bare prefix ("sb") nor a name with an extra character ("sb82000") matches, and
// that the empty name finds nothing.
TEST(FamiliesTest, FindsFamiliesByNameOrModelInAnyCase) {
  struct Case {
    const char* name;
    const char* family;  // nullptr: unknown
  } const cases[] = {
      {"sb8200", "sb8200"}, {"SB8200", "sb8200"},  {"TM1602A", "cm820b"}, {"tc4400am", "tc4400"},
      {"C7000v2", "c3700"}, {"cm1200", "c3700"},   {"CM600", "cm600"},    {"sb6190", "sb6190"},
      {"MB7621", "mb7621"}, {"cm3500b", "cm820b"}, {"CM2000", "c3700"},   {"sb", nullptr},
      {"", nullptr},        {"sb82000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Family* family = FindFamily(c.name);
    // A null expectation means the lookup must fail.
    if (c.family == nullptr) {
      EXPECT_EQ(family, nullptr);
    } else {
      // Asserted before family is dereferenced in the next check.
      ASSERT_NE(family, nullptr);
      EXPECT_EQ(family->name, c.family);
    }
  }
}

// Exactly three families must carry basic_authentication, and every family must have at least one
// path starting with '/'.
TEST(FamiliesTest, TheFamiliesBehindBasicAuthenticationAndTheirPaths) {
  for (const Family& family : AllFamilies()) {
    SCOPED_TRACE(family.name);
    const bool basic = family.name == "tc4400" || family.name == "cm600" || family.name == "c3700";
    EXPECT_EQ(family.basic_authentication, basic);
    // Asserted so that front() below is never called on an empty list.
    ASSERT_FALSE(family.paths.empty());
    EXPECT_EQ(family.paths.front().front(), '/');
  }
}

// A page whose markup stops inside the downstream table, its body whole (the
// modem sent no more): the rows before the end, as a browser shows them.
TEST(FamiliesTest, APageWhoseMarkupEndsInsideItsDownstreamTable) {
  const std::string_view page = PageBody("sb8200/cmconnectionstatus.html");
  // Locates the second downstream row by its channel id cell, 22.
  const std::size_t second_row = page.find("<td>22</td>");
  ASSERT_NE(second_row, std::string_view::npos);
  // Adding 5, the length of "</tr>", puts row_end just past the second row's closing tag.
  const std::size_t row_end = page.find("</tr>", second_row) + 5;
  const Family* sb8200 = FindFamily("sb8200");
  ASSERT_NE(sb8200, nullptr);
  // Ended after the second row, or inside the third: two channels.
  for (const std::size_t size : {row_end, row_end + 1, page.find("QAM256", row_end) + 3}) {
    SCOPED_TRACE(size);
    const std::string_view body = page.substr(0, size);
    // A truncated body must still be recognised as this family's page.
    EXPECT_TRUE(sb8200->is_its_page(sb8200->paths.front(), ReadHtmlTables(body), body));
    const std::optional<FamilyPages> pages = sb8200->read({body});
    ASSERT_TRUE(pages.has_value());
    ExpectChannels(pages->downstream,
                   {{kScQam, 21, 435000000, true, "QAM256", 6.2f, 43.3f, 5u, 0u},
                    {kScQam, 22, 441000000, true, "QAM256", 5.9f, 43.1f, k2To32 + 3, 2u}});
    // The cut comes before the upstream table, so that table must read as empty, not fail.
    EXPECT_TRUE(pages->upstream.channels.empty());
  }
}

// A page cut off anywhere is read without harm, whatever each family makes
// of it.
TEST(FamiliesTest, PagesCutOffAtEveryByte) {
  // Every prefix of every stored page is tried, from the empty body up to the whole page
  // inclusive.
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.page);
    const std::string_view body = PageBody(c.page);
    const Family* own = FindFamily(c.family);
    for (std::size_t size = 0; size <= body.size(); ++size) {
      const std::string_view cut = body.substr(0, size);
      const HtmlPage page = ReadHtmlTables(cut);
      // The result is ignored here; these calls only need to return on any prefix.
      for (const Family& family : AllFamilies())
        family.is_its_page(family.paths.front(), page, cut);
      // When the page's own family accepts a prefix, it can never report more channels than the
      // full page has, either downstream or upstream.
      if (const auto pages = own->read({cut})) {
        EXPECT_LE(pages->downstream.channels.size(), c.downstream.size());
        EXPECT_LE(pages->upstream.channels.size(), c.upstream.size());
      }
    }
  }
  // No prefix of a login, logout or redirect page may ever be taken for data by any family,
  // whether through the fingerprint or through read.
  for (const char* name : kNotDataPages) {
    SCOPED_TRACE(name);
    const std::string_view body = PageBody(name);
    for (std::size_t size = 0; size <= body.size(); ++size) {
      const std::string_view cut = body.substr(0, size);
      const HtmlPage page = ReadHtmlTables(cut);
      for (const Family& family : AllFamilies()) {
        EXPECT_FALSE(family.is_its_page(family.paths.front(), page, cut));
        EXPECT_FALSE(family.read({cut}).has_value());
      }
    }
  }
}

}  // namespace
