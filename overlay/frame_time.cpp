/*
 * Turns two counter readings into a frame time in seconds that is never zero or negative.
 */
#include "overlay/frame_time.h"

namespace {

constexpr float firstFrameSeconds = 1.0f / 60.0f;
constexpr float smallestFrameSeconds = 1.0f / 1000000.0f;

}  // namespace

float realFrameSeconds(int64_t now, int64_t previous, int64_t frequency) {
  if (previous == 0) return firstFrameSeconds;
  if (frequency <= 0 || now <= previous) return smallestFrameSeconds;
  // Divided as doubles: 166667 ticks at 10000000 per second give about 0.0167, where integer
  // division would give 0.
  const double seconds = static_cast<double>(now - previous) / static_cast<double>(frequency);
  const float frame = static_cast<float>(seconds);
  return frame > smallestFrameSeconds ? frame : smallestFrameSeconds;
}
