// The hooked clocks' arithmetic: exact at 1.0, scaled from the last change, modular like the
// real 32-bit count, and never backwards or wrapped where the real clock would not wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "time/clock_reading.h"

namespace {

ClockOrigins tickOrigins(double factor, uint32_t real, uint32_t hooked) {
  ClockOrigins origins;
  origins.factor = factor;
  origins.tickBaseline = real;
  origins.tickHooked = hooked;
  return origins;
}

ClockOrigins tick64Origins(double factor, uint64_t real, uint64_t hooked) {
  ClockOrigins origins;
  origins.factor = factor;
  origins.tick64Baseline = real;
  origins.tick64Hooked = hooked;
  return origins;
}

ClockOrigins counterOrigins(double factor, int64_t real, int64_t hooked) {
  ClockOrigins origins;
  origins.factor = factor;
  origins.counterBaseline = real;
  origins.counterHooked = hooked;
  return origins;
}

TEST(HookedTickCount, FollowsTheTable) {
  struct Row {
    const char* what;
    double factor;
    uint32_t realOrigin, hookedOrigin, real, expected;
  };
  const Row rows[] = {
      // at 1.0 with equal origins: the real reading itself
      {"1.0 at the origin", 1.0, 1000, 1000, 1000, 1000},
      {"1.0 later", 1.0, 1000, 1000, 987654, 987654},
      {"1.0 across a real wrap", 1.0, 0xFFFFFF00u, 0xFFFFFF00u, 0x100, 0x100},
      {"1.0 at the largest count", 1.0, 5, 5, 0xFFFFFFFFu, 0xFFFFFFFFu},
      // scaled from the origin
      {"2.0 doubles", 2.0, 1000, 1000, 1500, 2000},
      {"0.5 halves, truncating", 0.5, 1000, 1000, 1003, 1001},
      {"2.0 from a carried-on origin", 2.0, 1000, 5000, 1100, 5200},
      // elapsed time is taken modulo 2^32, right across a wrap of the real count
      {"2.0 across a real wrap", 2.0, 0xFFFFFF00u, 0xFFFFFF00u, 0x100, 0x300},
      // the hooked count wraps modulo 2^32 as a real one would, not earlier
      {"2.0 wrapping the hooked count", 2.0, 0, 0xFFFFFFF0u, 0x10, 0x10},
      {"0.25 from a hooked origin past the real one", 0.25, 0x10, 0xFFFFFFF0u, 0x50, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(hookedTickCount(tickOrigins(row.factor, row.realOrigin, row.hookedOrigin), row.real), row.expected)
        << row.what;
}

TEST(HookedTickCount64, FollowsTheTableAndStopsAtTheTop) {
  constexpr uint64_t top = std::numeric_limits<uint64_t>::max();
  struct Row {
    const char* what;
    double factor;
    uint64_t realOrigin, hookedOrigin, real, expected;
  };
  const Row rows[] = {
      {"1.0 exact far beyond 2^32", 1.0, 1ull << 40, 1ull << 40, (1ull << 40) + 123456789, (1ull << 40) + 123456789},
      {"1.0 exact beyond 2^53 in the origin", 1.0, (1ull << 60) + 1, (1ull << 60) + 1, (1ull << 60) + 3,
       (1ull << 60) + 3},
      {"3.0 triples", 3.0, 100, 100, 110, 130},
      {"0.5 carried on", 0.5, 100, 7000, 300, 7100},
      {"a reading before the baseline counts as none elapsed", 2.0, 100, 900, 50, 900},
      {"a huge factor stops at the top", 1e30, 0, 10, 1000, top},
      {"near the top it stops rather than wraps", 4.0, 0, top - 10, 100, top},
  };
  for (const Row& row : rows)
    EXPECT_EQ(hookedTickCount64(tick64Origins(row.factor, row.realOrigin, row.hookedOrigin), row.real), row.expected)
        << row.what;
}

TEST(HookedCounter, FollowsTheTableAndStopsAtTheTop) {
  constexpr int64_t top = std::numeric_limits<int64_t>::max();
  struct Row {
    const char* what;
    double factor;
    int64_t realOrigin, hookedOrigin, real, expected;
  };
  const Row rows[] = {
      {"1.0 exact", 1.0, 123456789012, 123456789012, 123456799999, 123456799999},
      {"2.0 doubles", 2.0, 1000000, 1000000, 1000500, 1001000},
      {"0.5 carried on", 0.5, 1000000, 3000000, 1000001, 3000000},
      {"negative origins", 2.0, -1000, -1000, -900, -800},
      {"a reading before the baseline counts as none elapsed", 2.0, 1000, 5000, 999, 5000},
      {"a huge factor stops at the top", 1e300, 0, 0, 5, top},
      {"from the lowest origin a huge factor still stops at the top", 1e300, 0,
       std::numeric_limits<int64_t>::min(), 5, top},
  };
  for (const Row& row : rows)
    EXPECT_EQ(hookedCounter(counterOrigins(row.factor, row.realOrigin, row.hookedOrigin), row.real), row.expected)
        << row.what;
}

// Each clock is monotone in its real reading at every factor, including fractional ones
// where truncation could otherwise step back.
TEST(HookedClocks, NeverGoBackwardsAsRealTimeAdvances) {
  for (double factor : {0.001, 0.3, 0.5, 1.0, 1.7, 2.0, 1000.0}) {
    const ClockOrigins counter = counterOrigins(factor, 5000, 77777);
    const ClockOrigins tick64 = tick64Origins(factor, 5000, 77777);
    int64_t previousCounter = hookedCounter(counter, 5000);
    uint64_t previousTick64 = hookedTickCount64(tick64, 5000);
    for (int64_t real = 5001; real < 25000; ++real) {
      const int64_t nextCounter = hookedCounter(counter, real);
      const uint64_t nextTick64 = hookedTickCount64(tick64, static_cast<uint64_t>(real));
      ASSERT_GE(nextCounter, previousCounter) << "factor " << factor << " at " << real;
      ASSERT_GE(nextTick64, previousTick64) << "factor " << factor << " at " << real;
      previousCounter = nextCounter;
      previousTick64 = nextTick64;
    }
  }
}

}  // namespace
