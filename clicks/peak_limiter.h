#pragma once
// A look-ahead peak limiter: keeps the mixed sum of overlapping clicks under a ceiling without
// touching the passages that fit. It looks a few milliseconds ahead, so the gain ramps down
// before a peak arrives instead of cutting into it, and recovers smoothly after. A limiter rather
// than normalisation: one loud pile-up in a spam then quietens only itself, not the whole track.
#include <cstddef>
#include <vector>

// The ceiling: -0.2 dBFS, 10^(-0.2 / 20).
constexpr float peakCeiling = 0.97723722f;

struct PeakLimiter {
  float ceiling = peakCeiling;  // the highest absolute sample value let through
  size_t lookahead = 96;        // frames the gain starts falling before a peak
  float keep = 1.0f;            // share of the cut kept from one frame to the next
  float cut = 0.0f;             // 1 - the gain at the end of the last block; kept as the cut, since
                                // a gain near 1 would stop recovering once its steps fall under
                                // float precision, while a shrinking cut does not
  float lowestGain = 1.0f;      // over everything limited so far, for the summary
  std::vector<float> bound;
};

// A limiter for a track at `sampleRate`: 2 ms look-ahead, 50 ms recovery.
PeakLimiter makePeakLimiter(int sampleRate);

// Limits the first `frames` stereo frames of `mix` in place. `mix` holds `frames + lookahead`
// frames: the block and the look-ahead past it (silence past the end of the track).
void limitBlock(PeakLimiter& limiter, float* mix, size_t frames);
