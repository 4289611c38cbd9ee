/*
 * Mixes the track block by block: the noise loop is laid down first, then the placed sounds
 * overlapping the block are added on top. TrackMix carries the cursor firstActive from call to
 * call, and it only moves forward, so a block earlier than the last one could miss sounds already
 * passed over.
 */
#include "clicks/track_mixer.h"

#include <algorithm>

int64_t trackEndFrame(const TrackMix& mix, int64_t lastOnset) {
  // Sizes count floats, two a frame: with lastOnset 100, a sound of 400 floats at onset 50 ends
  // the track at 250, not 101.
  int64_t end = lastOnset + 1;
  for (const Placement& placement : mix.placements)
    end = std::max(end, placement.onset + static_cast<int64_t>(placement.sound->size() / 2));
  return end;
}

void mixBlock(TrackMix& mix, int64_t start, size_t count, float* out) {
  const int64_t end = start + static_cast<int64_t>(count);
  std::fill(out, out + 2 * count, 0.0f);
  if (mix.noise && !mix.noise->empty() && mix.noiseVolume != 0) {
    const int64_t loop = static_cast<int64_t>(mix.noise->size() / 2);
    const float* noise = mix.noise->data();
    int64_t at = start % loop;
    for (size_t n = 0; n < count; ++n) {
      out[2 * n] = noise[2 * at] * mix.noiseVolume;
      out[2 * n + 1] = noise[2 * at + 1] * mix.noiseVolume;
      if (++at == loop) at = 0;
    }
  }
  const int64_t longest = static_cast<int64_t>(mix.longestFrames);
  // Testing with the longest length keeps every sound that may still be heard; shorter ones
  // already over fall to the from >= to test below.
  while (mix.firstActive < mix.placements.size() && mix.placements[mix.firstActive].onset + longest <= start)
    ++mix.firstActive;
  for (size_t i = mix.firstActive; i < mix.placements.size() && mix.placements[i].onset < end; ++i) {
    const Placement& placement = mix.placements[i];
    const int64_t length = static_cast<int64_t>(placement.sound->size() / 2);
    const int64_t from = std::max(start, placement.onset), to = std::min(end, placement.onset + length);
    if (from >= to) continue;
    const float* sound = placement.sound->data() + 2 * (from - placement.onset);
    float* target = out + 2 * (from - start);
    for (int64_t n = 0; n < to - from; ++n) {
      target[2 * n] += sound[2 * n] * placement.left;
      target[2 * n + 1] += sound[2 * n + 1] * placement.right;
    }
  }
}
