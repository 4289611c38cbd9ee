#pragma once
// The arithmetic of the hooked clocks, apart from any hooking: a hooked clock runs at `factor`
// times real time from the moment of the last change, where it read `hooked` while the real
// clock read `real`. Keeping the two origins apart lets a change of speed carry each clock on
// from its present hooked reading, with no jump in either direction.
#include <cstdint>

struct ClockOrigins {
  double factor = 1.0;           // rate of the hooked clocks since the last change
  uint32_t tickBaseline = 0;     // real GetTickCount at the last change (ms)
  uint32_t tickHooked = 0;       // hooked GetTickCount at the last change (ms)
  uint64_t tick64Baseline = 0;   // real GetTickCount64 at the last change (ms)
  uint64_t tick64Hooked = 0;     // hooked GetTickCount64 at the last change (ms)
  int64_t counterBaseline = 0;   // real performance counter at the last change (ticks)
  int64_t counterHooked = 0;     // hooked performance counter at the last change (ticks)
};

// Each takes the real reading and gives the hooked one. Elapsed time is exact up to 2^53 and
// truncated toward zero, so at factor 1.0 the hooked reading is the real one exactly.
//   32-bit tick count: elapsed modulo 2^32 and the result modulo 2^32, like the real count,
//     so a caller's differences stay right across a wrap and it never wraps early.
//   64-bit tick count and counter: the result stops at the type's largest value instead of
//     wrapping; a counter reading before its baseline counts as no time elapsed.
uint32_t hookedTickCount(const ClockOrigins& origins, uint32_t real);
uint64_t hookedTickCount64(const ClockOrigins& origins, uint64_t real);
int64_t hookedCounter(const ClockOrigins& origins, int64_t real);
