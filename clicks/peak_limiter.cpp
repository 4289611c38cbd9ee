#include "clicks/peak_limiter.h"

#include <algorithm>
#include <cmath>

PeakLimiter makePeakLimiter(int sampleRate) {
  PeakLimiter limiter;
  limiter.lookahead = static_cast<size_t>(sampleRate / 500);
  limiter.keep = static_cast<float>(std::exp(-1.0 / (0.050 * sampleRate)));
  return limiter;
}

void limitBlock(PeakLimiter& limiter, float* mix, size_t frames) {
  const size_t lookahead = limiter.lookahead, available = frames + lookahead;
  limiter.bound.assign(frames, 1.0f);
  // Each peak over the ceiling bounds the gain on the frames before it by a ramp that falls
  // linearly to the gain that brings the peak to the ceiling.
  for (size_t k = 0; k < available; ++k) {
    const float peak = std::max(std::fabs(mix[2 * k]), std::fabs(mix[2 * k + 1]));
    if (!(peak > limiter.ceiling)) continue;
    const float needed = limiter.ceiling / peak;
    const size_t first = k >= lookahead ? k - lookahead : 0, last = std::min(k + 1, frames);
    for (size_t n = first; n < last; ++n) {
      const float ramp = needed + (1.0f - needed) * static_cast<float>(k - n) / static_cast<float>(lookahead);
      limiter.bound[n] = std::min(limiter.bound[n], ramp);
    }
  }
  float cut = limiter.cut;
  for (size_t n = 0; n < frames; ++n) {
    cut = std::max(cut * limiter.keep, 1.0f - limiter.bound[n]);
    const float gain = 1.0f - cut;
    limiter.lowestGain = std::min(limiter.lowestGain, gain);
    mix[2 * n] *= gain;
    mix[2 * n + 1] *= gain;
  }
  limiter.cut = cut;
}
