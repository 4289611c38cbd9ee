#pragma once
// The arithmetic of the hooked clocks, apart from any hooking: a hooked clock runs at `rate`
// times real time from the moment of the last change, where it read `hooked` while the real
// clock read `real`. Keeping the two origins apart lets a change of speed carry each clock on
// from its present hooked reading, with no jump in either direction.
#include <cstdint>
#include <limits>

// A rate as an exact binary fraction, mantissa / 2^shift: every float speed is one, and the
// clocks scale with integer arithmetic alone (exact, and without the x87 conversions a 32-bit
// target needs for doubles).
struct ClockRate {
  uint32_t mantissa;  // 24 significant bits (2^23 for 1.0)
  int32_t shift;      // 23 for 1.0
};
// The rate of a positive finite speed; speeds from 2^24 on give a shift below 0, for which
// every clock goes straight to the largest value it can hold.
ClockRate clockRate(float speed);

// A plain record without initialisers: a clock reader fills in only the members it reads.
struct ClockOrigins {
  ClockRate rate;           // rate of the hooked clocks since the last change
  uint32_t tickBaseline;    // real GetTickCount at the last change (ms)
  uint32_t tickHooked;      // hooked GetTickCount at the last change (ms)
  uint64_t tick64Baseline;  // real GetTickCount64 at the last change (ms)
  uint64_t tick64Hooked;    // hooked GetTickCount64 at the last change (ms)
  int64_t counterBaseline;  // real performance counter at the last change (ticks)
  int64_t counterHooked;    // hooked performance counter at the last change (ticks)
};

namespace clockdetail {

// elapsed * rate, truncated toward zero, or `limit` when it does not fit below it. The 96-bit
// product of the 64-bit elapsed time and the 24-bit mantissa is shifted right by the rate's
// shift.
inline uint64_t scaledElapsed(uint64_t elapsed, ClockRate rate, uint64_t limit) {
  if (elapsed == 0) return 0;
  if (rate.shift < 0) return limit;
  const uint64_t low = static_cast<uint64_t>(static_cast<uint32_t>(elapsed)) * rate.mantissa;
  const uint64_t high = (elapsed >> 32) * rate.mantissa + (low >> 32);  // product >> 32, below 2^56
  uint64_t scaled;
  if (rate.shift >= 96) {
    scaled = 0;
  } else if (rate.shift >= 32) {
    scaled = high >> (rate.shift - 32);
  } else {
    if (high >> (32 + rate.shift)) return limit;  // the product would not fit in 64 bits
    scaled = (high << (32 - rate.shift)) | (static_cast<uint32_t>(low) >> rate.shift);
  }
  return scaled < limit ? scaled : limit;
}

}  // namespace clockdetail

// Each takes the real reading and gives the hooked one: elapsed real time times the rate,
// truncated toward zero, so at rate 1.0 the hooked reading is the real one exactly.
//   32-bit tick count: elapsed modulo 2^32 and the result modulo 2^32, like the real count,
//     so a caller's differences stay right across a wrap and it never wraps early.
//   64-bit tick count and counter: the result stops at the type's largest value instead of
//     wrapping; a counter reading before its baseline counts as no time elapsed.
// They are inline: every clock call of the process runs one of them.
inline uint32_t hookedTickCount(const ClockOrigins& origins, uint32_t real) {
  const uint32_t elapsed = real - origins.tickBaseline;  // modulo 2^32, right across a wrap
  const uint64_t scaled = clockdetail::scaledElapsed(elapsed, origins.rate, std::numeric_limits<uint64_t>::max());
  return origins.tickHooked + static_cast<uint32_t>(scaled);  // modulo 2^32, as the real count
}

inline uint64_t hookedTickCount64(const ClockOrigins& origins, uint64_t real) {
  const uint64_t elapsed = real >= origins.tick64Baseline ? real - origins.tick64Baseline : 0;
  const uint64_t room = std::numeric_limits<uint64_t>::max() - origins.tick64Hooked;
  return origins.tick64Hooked + clockdetail::scaledElapsed(elapsed, origins.rate, room);
}

inline int64_t hookedCounter(const ClockOrigins& origins, int64_t real) {
  const uint64_t elapsed =
      real > origins.counterBaseline ? static_cast<uint64_t>(real) - static_cast<uint64_t>(origins.counterBaseline) : 0;
  const uint64_t top = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const uint64_t room = top - static_cast<uint64_t>(origins.counterHooked);  // exact for any origin, modulo 2^64
  const uint64_t scaled = clockdetail::scaledElapsed(elapsed, origins.rate, room);
  return static_cast<int64_t>(static_cast<uint64_t>(origins.counterHooked) + scaled);
}
