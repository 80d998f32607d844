#include "modem/tables/cell_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using Count = std::optional<std::uint64_t>;
const auto kNone = std::nullopt;

TEST(CellValuesTest, FrequenciesInHzWhateverThePageWrites) {
  struct Case {
    const char* cell;
    std::uint64_t bare_unit;
    Count hertz;
  } const cases[] = {
      {"435000000 Hz", kHertz, 435000000u},
      {"609 MHz", kHertz, 609000000u},
      {"669.00 MHz", kHertz, 669000000u},
      {"25.70 MHz", kHertz, 25700000u},
      {"681.25MHz", kHertz, 681250000u},
      {"110000 kHz", kHertz, 110000000u},
      {"543.0", kMegahertz, 543000000u},
      {"16.4", kMegahertz, 16400000u},
      {"17800000", kHertz, 17800000u},
      {"0.0000005 MHz", kHertz, 1u},  // half a Hz rounds up
      {"1.23456789 MHz", kHertz, 1234568u},
      {"18446744073709551615 Hz", kHertz, 18446744073709551615u},
      {"18446744073709551616 Hz", kHertz, kNone},
      {"18446744073709552 kHz", kHertz, kNone},
      {"0 Hz", kHertz, kNone},
      {"0", kMegahertz, kNone},
      {"0.00 MHz", kHertz, kNone},
      {"----", kHertz, kNone},
      {"", kHertz, kNone},
      {"609 MHz x", kHertz, kNone},
      {"-609 MHz", kHertz, kNone},
      {"609 dBmV", kHertz, kNone},
      {".5 MHz", kHertz, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(FrequencyHz(c.cell, c.bare_unit), c.hertz);
  }
}

TEST(CellValuesTest, ReadingsWithOrWithoutTheirUnit) {
  struct Case {
    const char* cell;
    std::optional<Reading> reading;
  } const cases[] = {
      {" 0.7 dBmV", 0.7f},  {"-4.1", -4.1f}, {"40.2 dB", 40.2f},    {"3", 3.0f},
      {"0.0 dBmV", 0.0f},   {"0", 0.0f},     {"44.50 dBmV", 44.5f}, {"45.000000", 45.0f},
      {"5 dBmV", 5.0f},     {"----", kNone}, {"", kNone},           {"Unknown", kNone},
      {"-inf", kNone},      {"1e5", kNone},  {"N/A", kNone},        {"12 MHz", kNone},
      {"4e38 dBmV", kNone},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(ReadingValue(c.cell), c.reading);
  }
}

TEST(CellValuesTest, CountersIdsLocksAndTexts) {
  EXPECT_EQ(CounterValue("0"), 0u);
  EXPECT_EQ(CounterValue("12345678901"), 12345678901u);
  EXPECT_EQ(CounterValue("18446744073709551615"), 18446744073709551615u);
  for (const char* cell : {"18446744073709551616", "-1", "1.0", "12 x", "----", ""}) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(CounterValue(cell), kNone);
  }
  EXPECT_EQ(ChannelIdValue("33"), 33u);
  EXPECT_EQ(ChannelIdValue("0"), kNone);

  EXPECT_EQ(LockValue("Locked"), true);
  EXPECT_EQ(LockValue("LOCKED"), true);
  EXPECT_EQ(LockValue("Not Locked"), false);
  EXPECT_EQ(LockValue("Partial"), false);
  EXPECT_EQ(LockValue("----"), kNone);

  EXPECT_EQ(TextValue("QAM256"), "QAM256");
  for (const char* cell : {"", "-", "-----", "Unknown", "unknown", "N/A", "n/a"}) {
    SCOPED_TRACE(cell);
    EXPECT_TRUE(IsNoValue(cell));
    EXPECT_EQ(TextValue(cell), kNone);
  }
  EXPECT_FALSE(IsNoValue("0"));
}

}  // namespace
