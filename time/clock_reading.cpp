#include "time/clock_reading.h"

#include <limits>

namespace {

// elapsed * factor, truncated toward zero, or `limit` when it does not fit below it.
uint64_t scaledElapsed(uint64_t elapsed, double factor, uint64_t limit) {
  const double scaled = static_cast<double>(elapsed) * factor;
  if (!(scaled < static_cast<double>(limit))) return limit;  // also catches a NaN
  const auto truncated = static_cast<uint64_t>(scaled);
  return truncated < limit ? truncated : limit;
}

}  // namespace

uint32_t hookedTickCount(const ClockOrigins& origins, uint32_t real) {
  const uint32_t elapsed = real - origins.tickBaseline;  // modulo 2^32, right across a wrap
  const uint64_t scaled = scaledElapsed(elapsed, origins.factor, std::numeric_limits<uint64_t>::max());
  return origins.tickHooked + static_cast<uint32_t>(scaled);  // modulo 2^32, as the real count
}

uint64_t hookedTickCount64(const ClockOrigins& origins, uint64_t real) {
  const uint64_t elapsed = real >= origins.tick64Baseline ? real - origins.tick64Baseline : 0;
  const uint64_t room = std::numeric_limits<uint64_t>::max() - origins.tick64Hooked;
  return origins.tick64Hooked + scaledElapsed(elapsed, origins.factor, room);
}

int64_t hookedCounter(const ClockOrigins& origins, int64_t real) {
  const uint64_t elapsed = real > origins.counterBaseline
                               ? static_cast<uint64_t>(real) - static_cast<uint64_t>(origins.counterBaseline)
                               : 0;
  const int64_t hooked = origins.counterHooked;
  const uint64_t room = hooked >= 0 ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - hooked)
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) +
                                          static_cast<uint64_t>(-(hooked + 1)) + 1;
  const uint64_t scaled = scaledElapsed(elapsed, origins.factor, room);
  return static_cast<int64_t>(static_cast<uint64_t>(hooked) + scaled);
}
