// The channel strings, alone and through the mb8611 family's reader of the
// data call's reply.
#include "modem/logins/hnap_channels.h"

#include <gtest/gtest.h>

#include "modem/families/families.h"
#include "modem/tables/cell_values.h"
#include "page_files.h"

namespace {

using Count = std::optional<std::uint64_t>;

// Looks the family up on each call; a missing family records a test failure before the reference
// is taken.
const Family& Mb8611() {
  const Family* family = FindFamily("mb8611");
  EXPECT_NE(family, nullptr);
  return *family;
}

TEST(HnapChannelsTest, TheS34ReplyInItsFormats) {
  // The s33 reply is read through the mb8611 family, so that family must accept this file's field
  // names and formats.
  const std::optional<FamilyPages> pages =
      Mb8611().read({PageBody("s33/hnap/GetMultipleHNAPs.json")});
  ASSERT_TRUE(pages.has_value());
  // Hz, " 7.3" powers, the OFDM PLC record; the unlocked slots (-60.0, -inf)
  // are no channels.
  const struct {
    ChannelKind kind;
    Count id;
    Count hz;
    const char* modulation;
    float power;
    float snr;
    Count corrected_and_not;
    Count uncorrectable;
  } downstream[] = {
      {ChannelKind::kScQam, 13, 567000000, "256QAM", 7.3f, 39.0f, 15u, 0u},
      {ChannelKind::kScQam, 14, 573000000, "256QAM", 6.9f, 38.9f, 2u, 0u},
      {ChannelKind::kScQam, 15, 579000000, "256QAM", 6.1f, 38.6f, 0u, 0u},
      {ChannelKind::kScQam, 16, 585000000, "256QAM", -0.8f, 37.2f, 315u, 4u},
      {ChannelKind::kOfdm, 193, 690000000, "OFDM PLC", 5.4f, 40.5f, 1873645210u, 0u},
  };
  // The expected rows are only the locked channels, in the reply's order; the size check runs
  // first so the loop can index both tables.
  ASSERT_EQ(pages->downstream.channels.size(), std::size(downstream));
  for (std::size_t i = 0; i < std::size(downstream); ++i) {
    SCOPED_TRACE(i);
    const DownstreamChannel& got = pages->downstream.channels[i];
    EXPECT_EQ(got.kind, downstream[i].kind);
    EXPECT_EQ(got.channel_id, downstream[i].id);
    EXPECT_EQ(got.frequency_hz, downstream[i].hz);
    EXPECT_EQ(got.locked, true);
    EXPECT_EQ(got.modulation, downstream[i].modulation);
    // The float comparison is exact, so the reader must yield the same float as the literal, for
    // example 7.3f from " 7.3" with its leading space.
    EXPECT_EQ(got.rx_dbmv, downstream[i].power);
    EXPECT_EQ(got.mer_db, downstream[i].snr);
    EXPECT_EQ(got.pre_rs_errors, downstream[i].corrected_and_not);
    EXPECT_EQ(got.post_rs_errors, downstream[i].uncorrectable);
  }
  const struct {
    ChannelKind kind;
    Count id;
    Count hz;
    float power;
  } upstream[] = {
      {ChannelKind::kScQam, 2, 23700000, 45.5f},
      {ChannelKind::kScQam, 3, 30100000, 46.0f},
      {ChannelKind::kScQam, 4, 36500000, 47.0f},
      {ChannelKind::kOfdma, 9, 40100000, 39.0f},
  };
  ASSERT_EQ(pages->upstream.channels.size(), std::size(upstream));
  for (std::size_t i = 0; i < std::size(upstream); ++i) {
    SCOPED_TRACE(i);
    const UpstreamChannel& got = pages->upstream.channels[i];
    EXPECT_EQ(got.kind, upstream[i].kind);
    EXPECT_EQ(got.channel_id, upstream[i].id);
    EXPECT_EQ(got.frequency_hz, upstream[i].hz);
    EXPECT_EQ(got.locked, true);
    EXPECT_EQ(got.tx_dbmv, upstream[i].power);
  }
}

TEST(HnapChannelsTest, RecordsOfAnotherFieldCountAreSkipped) {
  ChannelTable<DownstreamChannel> downstream;
  // Downstream records split on "|+|" into nine "^" fields: index, lock state, modulation, channel
  // id, frequency, power, SNR and two error counts. Record 2 has eight fields and record 3 ten, so
  // both are dropped along with the blank records, leaving ids 7 and 10.
  EXPECT_EQ(AddHnapDownstream("1^Locked^QAM256^7^591000000^3^40^12^0^|+|"
                              "2^Locked^QAM256^8^597000000^3^40^12^|+|"
                              "3^Locked^QAM256^9^603000000^3^40^12^0^5^|+|"
                              "^|+||+|"
                              " 4 ^ Locked ^ QAM256 ^ 10 ^ 609000000 ^ 3 ^ 40 ^ 1 ^ 0",
                              kHertz, downstream),
            3u);
  ASSERT_EQ(downstream.channels.size(), 2u);
  EXPECT_EQ(downstream.channels[0].channel_id, 7u);
  // Fields are trimmed, and a last record without its closing "^" counts.
  EXPECT_EQ(downstream.channels[1].channel_id, 10u);
  EXPECT_EQ(downstream.channels[1].frequency_hz, 609000000u);

  ChannelTable<UpstreamChannel> upstream;
  // Upstream records hold seven fields with the frequency sixth. With kMegahertz, "16.4" becomes
  // 16.4 × 1,000,000 = 16400000 Hz. The second record has only six fields and is dropped.
  EXPECT_EQ(AddHnapUpstream("1^Locked^SC-QAM^1^5120^16.4^44.3^|+|2^Locked^SC-QAM^2^5120^22.8^",
                            kMegahertz, upstream),
            1u);
  ASSERT_EQ(upstream.channels.size(), 1u);
  EXPECT_EQ(upstream.channels[0].frequency_hz, 16400000u);
}

TEST(HnapChannelsTest, EmptyStringsUnlockedSlotsAndRepeats) {
  ChannelTable<DownstreamChannel> downstream;
  // An empty string yields no records and a count of 0.
  EXPECT_EQ(AddHnapDownstream("", kHertz, downstream), 0u);
  EXPECT_TRUE(downstream.channels.empty());
  // Records 1 and 2 share channel id 7 and frequency 591000000. Record 3 is an unlocked slot with
  // channel id and frequency 0 and is dropped. Record 4 is unlocked but names channel 11, so it is
  // kept.
  AddHnapDownstream(
      "1^Locked^QAM256^7^591000000^ 1.4^40^12^0^|+|"
      "2^Locked^QAM256^7^591000000^ 2.0^41^0^0^|+|"
      "3^Not Locked^Unknown^0^0^-60.0^ 7.3^0^0^|+|"
      "4^Not Locked^QAM256^11^615000000^-60.0^ 7.3^9^9^",
      kHertz, downstream);
  ASSERT_EQ(downstream.channels.size(), 2u);
  // The first of a repeated key stays.
  EXPECT_EQ(downstream.channels[0].rx_dbmv, 1.4f);
  // An unlocked channel keeps its key, not the measurements it shows.
  EXPECT_EQ(downstream.channels[1].channel_id, 11u);
  EXPECT_EQ(downstream.channels[1].locked, false);
  EXPECT_FALSE(downstream.channels[1].rx_dbmv.has_value());
  EXPECT_FALSE(downstream.channels[1].pre_rs_errors.has_value());

  ChannelTable<UpstreamChannel> upstream;
  // With kHertz the frequency field is taken as given. A "-inf" power leaves tx_dbmv empty, and
  // the unlocked record with channel id 0 is dropped.
  AddHnapUpstream("1^Locked^SC-QAM^2^6400000^23700000^-inf^|+|5^Not Locked^Unknown^0^0^0^-inf^",
                  kHertz, upstream);
  ASSERT_EQ(upstream.channels.size(), 1u);
  EXPECT_EQ(upstream.channels[0].channel_id, 2u);
  EXPECT_FALSE(upstream.channels[0].tx_dbmv.has_value());
}

TEST(HnapChannelsTest, TheFamilyReadsRepliesWithOrWithoutTheWrapper) {
  // The downstream string holds one nine-field record; the upstream string is empty.
  const std::string downstream =
      R"("GetCustomerStatusDownstreamChannelInfoResponse": {"CustomerConnDownstreamChannel": )"
      R"("1^Locked^QAM256^7^591000000^3^40^12^0^", "GetCustomerStatusDownstreamChannelInfoResult": "OK"})";
  const std::string upstream =
      R"("GetCustomerStatusUpstreamChannelInfoResponse": {"CustomerConnUpstreamChannel": "", )"
      R"("GetCustomerStatusUpstreamChannelInfoResult": "OK"})";
  // The same two responses go in once inside a GetMultipleHNAPsResponse object and once as
  // top-level members.
  const std::string wrapped = "{\"GetMultipleHNAPsResponse\": {" + downstream + ", " + upstream +
                              ", \"GetMultipleHNAPsResult\": \"OK\"}}";
  const std::string bare = "{" + downstream + ", " + upstream + "}";
  for (const std::string& body : {wrapped, bare}) {
    SCOPED_TRACE(body);
    const std::optional<FamilyPages> pages = Mb8611().read({body});
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->downstream.channels.size(), 1u);
    EXPECT_EQ(pages->downstream.channels[0].frequency_hz, 591000000u);
    // An empty string is no channels, not a missing page.
    EXPECT_TRUE(pages->upstream.channels.empty());
  }
}

TEST(HnapChannelsTest, TheFamilyRefusesRepliesWithoutItsStrings) {
  // Each body lacks at least one usable channel string: it is empty, cut-off JSON, a login page,
  // another HNAP reply, or one of the cases noted below.
  const std::string bodies[] = {
      "",
      "{\"GetMultipleHNAPsResponse\": {",
      std::string(PageBody("mb8611/Login.html")),
      std::string(PageBody("s33/hnap/GetArrisDeviceStatus.json")),
      // One direction only.
      R"({"GetMotoStatusDownstreamChannelInfoResponse":{"MotoConnDownstreamChannel":""}})",
      // The string field missing, or not a string.
      R"({"GetMotoStatusDownstreamChannelInfoResponse":{"MotoConnDownstreamChannel":""},)"
      R"("GetMotoStatusUpstreamChannelInfoResponse":{"MotoConnUpstreamChannel":5}})",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 60));
    // read returns no value rather than empty tables, which keeps a missing string apart from an
    // empty one.
    EXPECT_FALSE(Mb8611().read({body}).has_value());
  }
}

}  // namespace
