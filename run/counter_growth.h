// How much a page's error counters grew since the previous run read them.
#pragma once

#include <array>
#include <cstdint>

#include "store/counter_baseline.h"

struct CounterGrowth {
  enum class State {
    kNoCounters,  // the page gave no counters this run: nothing to judge
    kNoBaseline,  // the first run, or a baseline that could not be read
    kGrown,       // growth is known
    kReset,       // a counter went down: the modem restarted
  };
  State state = State::kNoCounters;
  // kGrown: seconds since the baseline was read; 0 or less when the clock
  // went back, and then no rate can be told.
  double seconds = 0;
  // kGrown: growth of each counter (as in CounterBaseline::Channel), summed
  // over the channels in the baseline and this run that hold it in both.
  std::array<std::uint64_t, 2> growth = {0, 0};
};

// The growth from |before| to |now|.
CounterGrowth GrowthSince(const CounterBaseline& before, const CounterBaseline& now);

// |a| + |b|, or the largest count when that is past 64 bits: a sum of
// counters never wraps to a small number that would look like health.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b);
