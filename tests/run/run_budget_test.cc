/*
 * Tests ParseRunBudget, which turns decimal seconds text into whole milliseconds, and
 * SplitRunBudget, which turns a run's start time, the time its first page starts and a budget into
 * upstream and downstream deadlines. Accepted text is digits with an optional fraction, above zero
 * and at most 600 seconds, with fractions rounded up to the millisecond. Refused text leaves the
 * budget untouched. The downstream deadline keeps a reserve of a tenth of the budget, capped at
 * one second, and the upstream deadline falls halfway between the first page and that point.
 */
#include "run/run_budget.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;

TEST(ParseRunBudgetTest, AcceptsDecimalSecondsAboveZeroUpToTheLimit) {
  const struct {
    const char* text;
    long long milliseconds;
  } cases[] = {
      {"5", 5000},         {"10", 10000}, {"0.5", 500},  {"2.25", 2250}, {"600", 600000},
      {"600.000", 600000}, {"007", 7000}, {"1.0", 1000}, {"0.001", 1},  // the finest step
      {"0.0001", 1},  // finer than that rounds up: still above 0
      {"1.2345", 1235},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows a success that failed to write the budget.
    milliseconds budget{-1};
    EXPECT_TRUE(ParseRunBudget(c.text, budget)) << c.text;
    EXPECT_EQ(budget.count(), c.milliseconds) << c.text;
  }
}

TEST(ParseRunBudgetTest, RefusesAnythingElseAndLeavesTheBudget) {
  const char* const refused[] = {
      "",    "0",   "0.0",     "0.000",       "-1",
      "+5",  "601", "600.001", "600.0000001", "99999999999999999999999",
      "1e3", "1E3", " 5",      "5 ",          "5s",
      "abc", "nan", "inf",     "NaN",         "5.",
      ".5",  "5,5", "0x10",    "1..2",        "5\n",
  };
  for (const char* text : refused) {
    milliseconds budget{1234};
    EXPECT_FALSE(ParseRunBudget(text, budget)) << '"' << text << '"';
    EXPECT_EQ(budget.count(), 1234) << text;
  }
  milliseconds budget{1234};
  EXPECT_FALSE(ParseRunBudget(nullptr, budget));
}

class SplitRunBudgetTest : public ::testing::Test {
 protected:
  // The offsets below are added to a fixed start time.
  const Deadline started = Deadline() + std::chrono::hours(1);
};

TEST_F(SplitRunBudgetTest, DefaultBudgetKeepsASecondAndHalvesTheRest) {
  const PageDeadlines deadlines =
      SplitRunBudget(started, started + milliseconds(100), kDefaultRunBudget);
  EXPECT_EQ(deadlines.downstream, started + milliseconds(9000));
  // With a ten-second default, the downstream deadline is 10000 - 1000 = 9000 and the upstream
  // deadline is 100 + 8900 / 2 = 4550.
  EXPECT_EQ(deadlines.upstream, started + milliseconds(100 + (9000 - 100) / 2));
}

TEST_F(SplitRunBudgetTest, ShortBudgetKeepsATenth) {
  const PageDeadlines deadlines = SplitRunBudget(started, started, milliseconds(2000));
  // A 2000 ms budget keeps 200 ms, so downstream falls at 1800 and upstream at half of it, 900.
  EXPECT_EQ(deadlines.upstream, started + milliseconds(900));
  EXPECT_EQ(deadlines.downstream, started + milliseconds(1800));
}

TEST_F(SplitRunBudgetTest, LongBudgetKeepsNoMoreThanASecond) {
  // A tenth of 600000 would be 60000 ms; the cap holds the reserve to 1000, giving 599000, and
  // half of that is 299500.
  const PageDeadlines deadlines = SplitRunBudget(started, started, milliseconds(600000));
  EXPECT_EQ(deadlines.downstream, started + milliseconds(599000));
  EXPECT_EQ(deadlines.upstream, started + milliseconds(299500));
}

TEST_F(SplitRunBudgetTest, SlowStartUpShrinksTheWindowNotTheEnd) {
  // Eight of ten seconds gone before the first page: both deadlines still
  // fall inside the budget, the upstream page first.
  const PageDeadlines deadlines =
      SplitRunBudget(started, started + milliseconds(8000), kDefaultRunBudget);
  // 8000 + (9000 - 8000) / 2 = 8500.
  EXPECT_EQ(deadlines.upstream, started + milliseconds(8500));
  EXPECT_EQ(deadlines.downstream, started + milliseconds(9000));
}

TEST_F(SplitRunBudgetTest, StartUpPastTheWindowLeavesNoTimeAtAll) {
  const Deadline late = started + milliseconds(9500);
  const PageDeadlines deadlines = SplitRunBudget(started, late, kDefaultRunBudget);
  // A first page at 9500 is past 9000, so both deadlines clamp to 9000 instead of moving later.
  EXPECT_EQ(deadlines.upstream, started + milliseconds(9000));
  EXPECT_EQ(deadlines.downstream, started + milliseconds(9000));
}

}  // namespace
