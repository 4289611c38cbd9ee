#pragma once
// Mixing placed sounds into blocks of the track. Each output frame is the noise loop plus every
// sound that covers it, added in placement order, so a frame comes out the same whichever block
// it is mixed in.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clicks/sample_audio.h"

struct Placement {
  int64_t onset;             // frame of the track where the sound's first frame lands (may be < 0)
  const StereoSound* sound;  // interleaved stereo at the track's rate
  float left, right;         // gains
};

struct TrackMix {
  std::vector<Placement> placements;   // sorted by onset
  size_t longestFrames = 0;            // of any placed sound
  const StereoSound* noise = nullptr;  // looped from the track's start; may be null
  float noiseVolume = 0;
  size_t firstActive = 0;  // placements before it have ended before the last block mixed
};

// Frames [0, end) that hold every placed sound to its last frame and reach past `lastOnset`
// (the last action's, which may be silent).
int64_t trackEndFrame(const TrackMix& mix, int64_t lastOnset);

// Writes frames [start, start + count) of the track to `out` (2 * count floats). Blocks must be
// mixed in increasing order of `start`.
void mixBlock(TrackMix& mix, int64_t start, size_t count, float* out);
