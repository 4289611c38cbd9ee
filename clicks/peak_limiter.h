#pragma once
// A look-ahead peak limiter: keeps the mixed sum of overlapping clicks under a ceiling without
// touching the passages that fit. It looks a few milliseconds ahead, so the gain ramps down
// before a peak arrives instead of cutting into it, and recovers smoothly after. A limiter rather
// than normalisation: one loud pile-up in a spam then quietens only itself, not the whole track.
#include <cstddef>
#include <vector>

struct PeakLimiter {
  float ceiling = 0.98f;   // the highest absolute sample value let through
  size_t lookahead = 96;   // frames the gain starts falling before a peak
  float recovery = 0.0f;   // fraction of the way back to full gain per frame
  float gain = 1.0f;       // the gain at the end of the last block
  float lowestGain = 1.0f; // over everything limited so far, for the summary
  std::vector<float> bound;
};

// A limiter for a track at `sampleRate`: 2 ms look-ahead, 50 ms recovery.
PeakLimiter makePeakLimiter(int sampleRate);

// Limits the first `frames` stereo frames of `mix` in place. `mix` holds `frames + lookahead`
// frames: the block and the look-ahead past it (silence past the end of the track).
void limitBlock(PeakLimiter& limiter, float* mix, size_t frames);
