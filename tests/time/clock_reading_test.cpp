// The hooked clocks' arithmetic: exact at 1.0, scaled from the last change, modular like the
// real 32-bit count, and never backwards or wrapped where the real clock would not wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "time/clock_reading.h"

namespace {

// Puts the speed through clockRate, so the rows exercise the same mantissa and shift fraction that
// ClockRate's own test checks. The empty braces zero the fields of the other clocks, so a reading
// that used the wrong pair of origins would miss the expected values.
ClockOrigins tickOrigins(float factor, uint32_t real, uint32_t hooked) {
  ClockOrigins origins{};
  origins.rate = clockRate(factor);
  origins.tickBaseline = real;
  origins.tickHooked = hooked;
  return origins;
}

ClockOrigins tick64Origins(float factor, uint64_t real, uint64_t hooked) {
  ClockOrigins origins{};
  origins.rate = clockRate(factor);
  origins.tick64Baseline = real;
  origins.tick64Hooked = hooked;
  return origins;
}

// The counter's readings are signed, unlike both tick counts, so its origins may lie below zero.
ClockOrigins counterOrigins(float factor, int64_t real, int64_t hooked) {
  ClockOrigins origins{};
  origins.rate = clockRate(factor);
  origins.counterBaseline = real;
  origins.counterHooked = hooked;
  return origins;
}

TEST(HookedTickCount, FollowsTheTable) {
  struct Row {
    const char* what;
    float factor;
    uint32_t realOrigin, hookedOrigin, real, expected;
  };
  // Each expected value is the hooked origin plus the truncated product of elapsed time and
  // factor, modulo 2^32. Across the real wrap, 0x100 - 0xFFFFFF00 gives 0x200 elapsed, doubled to
  // 0x400, and added to 0xFFFFFF00 that leaves 0x300. In the truncating row 3 elapsed ticks at 0.5
  // make 1.5, which counts as 1.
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
    float factor;
    uint64_t realOrigin, hookedOrigin, real, expected;
  };
  // Here a real reading below its baseline is not taken as a wrap: 50 against 100 counts as zero
  // elapsed and returns the hooked origin, 900. The origin 2^60 + 1 has no exact double, so
  // arithmetic passing through one would lose the last digit. Near the top, 100 ticks at 4.0 add
  // 400 where only 10 are left, so the result stays at the maximum.
  const Row rows[] = {
      {"1.0 exact far beyond 2^32", 1.0, 1ull << 40, 1ull << 40, (1ull << 40) + 123456789, (1ull << 40) + 123456789},
      {"1.0 exact beyond 2^53 in the origin", 1.0, (1ull << 60) + 1, (1ull << 60) + 1, (1ull << 60) + 3,
       (1ull << 60) + 3},
      {"3.0 triples", 3.0, 100, 100, 110, 130},
      {"0.5 carried on", 0.5, 100, 7000, 300, 7100},
      {"a reading before the baseline counts as none elapsed", 2.0, 100, 900, 50, 900},
      {"a huge factor stops at the top", 1e30f, 0, 10, 1000, top},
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
    float factor;
    int64_t realOrigin, hookedOrigin, real, expected;
  };
  // With negative origins, -900 - (-1000) is 100 elapsed, doubled to 200, which gives -800. The
  // last row needs the limit applied to the sum: a product first cut to the largest int64_t and
  // then added to the smallest would give -1 instead of the top.
  const Row rows[] = {
      {"1.0 exact", 1.0, 123456789012, 123456789012, 123456799999, 123456799999},
      {"2.0 doubles", 2.0, 1000000, 1000000, 1000500, 1001000},
      {"0.5 carried on", 0.5, 1000000, 3000000, 1000001, 3000000},
      {"negative origins", 2.0, -1000, -1000, -900, -800},
      {"a reading before the baseline counts as none elapsed", 2.0, 1000, 5000, 999, 5000},
      {"a huge factor stops at the top", 1e30f, 0, 0, 5, top},
      {"from the lowest origin a huge factor still stops at the top", 1e30f, 0, std::numeric_limits<int64_t>::min(), 5,
       top},
  };
  for (const Row& row : rows)
    EXPECT_EQ(hookedCounter(counterOrigins(row.factor, row.realOrigin, row.hookedOrigin), row.real), row.expected)
        << row.what;
}

TEST(ClockRate, IsTheSpeedAsAnExactBinaryFraction) {
  struct Row {
    const char* what;
    float speed;
    uint32_t mantissa;
    int32_t shift;
  };
  // The speed equals mantissa / 2^shift, with the mantissa kept from 2^23 up to just below 2^24.
  // For 1.5 that is 12582912 / 2^23; for 2^24 the mantissa 2^23 still has to double, hence the
  // shift of -1.
  const Row rows[] = {
      {"normal speed", 1.0f, 1u << 23, 23},
      {"double speed: one shift less", 2.0f, 1u << 23, 22},
      {"half speed: one shift more", 0.5f, 1u << 23, 24},
      {"one and a half: a wider mantissa", 1.5f, 3u << 22, 23},
      {"a tenth, as the float holds it", 0.1f, 0xCCCCCD, 27},
      {"2^24: a shift to the left", 16777216.0f, 1u << 23, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ClockRate rate = clockRate(row.speed);
    EXPECT_EQ(rate.mantissa, row.mantissa) << row.speed;
    EXPECT_EQ(rate.shift, row.shift) << row.speed;
    // Rebuilds the speed from its two parts. A double holds a 24-bit mantissa and any float
    // exactly, so plain equality is right here and no tolerance is needed.
    EXPECT_EQ(std::ldexp(static_cast<double>(rate.mantissa), -rate.shift), static_cast<double>(row.speed));
  }
}

// Elapsed time times the speed, truncated, exactly: against 80-bit arithmetic, which holds
// every product of a 40-bit elapsed time and a 24-bit mantissa without rounding.
TEST(HookedCounter, ScalesElapsedTimeExactlyAtAnySpeed) {
  // The fixed seed makes a failing pair come up again on the next run.
  std::mt19937_64 random(12345);
  std::uniform_int_distribution<int64_t> elapsedTicks(0, (1ll << 40) - 1);
  std::uniform_real_distribution<float> speeds(0.001f, 64.0f);
  for (int i = 0; i < 20000; ++i) {
    // Every fourth round uses exactly 1.0, a value the random draw would hardly ever hit.
    const float speed = i % 4 == 0 ? 1.0f : speeds(random);
    const int64_t elapsed = elapsedTicks(random);
    const ClockOrigins origins = counterOrigins(speed, 1000, 5000);
    // Elapsed time is never negative here, so floor and truncation agree. The hooked origin is
    // added after rounding, as an integer.
    const auto expected = static_cast<int64_t>(std::floor(static_cast<long double>(elapsed) * speed)) + 5000;
    ASSERT_EQ(hookedCounter(origins, 1000 + elapsed), expected) << "speed " << speed << " elapsed " << elapsed;
  }
}

// Each clock is monotone in its real reading at every factor, including fractional ones
// where truncation could otherwise step back.
TEST(HookedClocks, NeverGoBackwardsAsRealTimeAdvances) {
  for (float factor : {0.001f, 0.3f, 0.5f, 1.0f, 1.7f, 2.0f, 1000.0f}) {
    const ClockOrigins counter = counterOrigins(factor, 5000, 77777);
    const ClockOrigins tick64 = tick64Origins(factor, 5000, 77777);
    int64_t previousCounter = hookedCounter(counter, 5000);
    uint64_t previousTick64 = hookedTickCount64(tick64, 5000);
    // Advances one tick at a time so that no truncation step is skipped. At 0.001 the hooked
    // clocks stand still for about a thousand ticks between steps, which is why equal readings
    // must pass.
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
