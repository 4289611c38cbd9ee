/*
 * Walks the actions in frame order and decides for each whether it is placed, silent or dropped,
 * and with which sound and gains. The gap to the same player's previous action gives the kind, the
 * pack gives the folder for that kind, and a seeded generator picks sample, pitch and volume, so
 * equal inputs give equal plans. Counts are added to the summary and marks are appended, so the
 * caller passes both in fresh.
 */
#include "clicks/click_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace {

// A number in [0, 1) from the generator: mt19937's output is the same on every platform, unlike
// the standard distributions'.
double unitDraw(std::mt19937& random) { return random() / 4294967296.0; }

// Scales a 32-bit draw to 0 .. count - 1 without a modulo: a draw of 2147483648 with 5 items gives
// 2. The count must not be 0, as the result would still be index 0.
size_t indexOfDraw(uint32_t draw, size_t count) {
  return static_cast<size_t>((static_cast<uint64_t>(draw) * count) >> 32);
}

}  // namespace

// Frame 241 at 240 fps and 48000 Hz with an offset of -10 ms gives 48200 - 480 = 47720.
int64_t onsetFrame(int32_t frame, double frameRate, int sampleRate, double offsetMs) {
  return std::llround(static_cast<double>(frame) * sampleRate / frameRate) +
         std::llround(offsetMs * sampleRate / 1000.0);
}

int64_t planClickTrack(const std::vector<ClickAction>& actions, double frameRate, const ClickPack& pack,
                       const ClickTrackOptions& options, TrackMix& mix, std::vector<WaveformMark>& marks,
                       ClickTrackSummary& summary) {
  std::vector<size_t> order(actions.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Stable, so actions on the same frame keep their given order and the draws fall to the same
  // ones on every platform.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return actions[a].frame < actions[b].frame; });

  std::mt19937 random(options.seed);
  constexpr double never = std::numeric_limits<double>::infinity();
  bool seen[2] = {false, false};
  int32_t previous[2] = {0, 0};
  const float pannedGain = static_cast<float>(1.0 - options.pan);
  int64_t lastOnset = -1;
  mix.placements.clear();
  mix.placements.reserve(actions.size());
  marks.reserve(actions.size());
  for (size_t index : order) {
    const ClickAction& action = actions[index];
    const int player = action.player;
    // Frames 120 and 132 at 240 fps are 50 ms apart. Widening to double before subtracting keeps
    // distant frames from overflowing int32_t.
    const double gapMs =
        seen[player] ? (static_cast<double>(action.frame) - previous[player]) / frameRate * 1000.0 : never;
    // Recorded before the drop test below, so a dropped action still counts as the previous one
    // for the next gap.
    seen[player] = true;
    previous[player] = action.frame;
    const ClickKind kind = clickKindForGap(gapMs, options.thresholds);
    const int direction = action.down ? 0 : 1;
    const int64_t onset = onsetFrame(action.frame, frameRate, options.sampleRate, options.offsetMs);

    // Three draws for every action, used or not, so one option does not change another's picks.
    const uint32_t sampleDraw = random(), pitchDraw = random();
    const double volumeDraw = unitDraw(random);
    const int folderIndex = pack.chosen[player][direction][static_cast<int>(kind)];
    const StereoSound* sound = nullptr;
    if (folderIndex >= 0) {
      const PackFolder& folder = pack.folders[static_cast<size_t>(folderIndex)];
      const PackSample& sample = folder.samples[indexOfDraw(sampleDraw, folder.samples.size())];
      sound = &sample.pitches[indexOfDraw(pitchDraw, sample.pitches.size())];
    }
    // Sounds are interleaved stereo, two values to a frame.
    const int64_t length = sound ? static_cast<int64_t>(sound->size() / 2) : 0;
    // A silent release is heard nowhere, so it is in the track only from its onset on.
    if (onset + std::max<int64_t>(length, 1) <= 0) {
      // Frames come in ascending order, so the first drop is the lowest frame and the latest one
      // the highest.
      if (summary.dropped++ == 0) summary.droppedFrames[0] = action.frame;
      summary.droppedFrames[1] = action.frame;
      continue;
    }
    ++summary.placed[direction][static_cast<int>(kind)];
    marks.push_back({onset, static_cast<uint8_t>(player), action.down});
    lastOnset = onset;
    if (!sound) {
      ++summary.silentReleases;
      continue;
    }
    if (onset < 0) ++summary.cut;
    // Variation only lowers the volume: volume 1, variation 0.2 and a draw of 0.5 give 0.9.
    const float gain = static_cast<float>(options.volume * (1.0 - options.volumeVariation * volumeDraw));
    // Player 0 leans left and the other right: a pan of 0.25 leaves 0.75 of the gain on the far
    // side, a pan of 1 leaves none.
    const float left = player == 0 ? gain : gain * pannedGain, right = player == 0 ? gain * pannedGain : gain;
    // The sound's address lies inside the pack, which therefore has to stay alive and unchanged
    // while the mix is used.
    mix.placements.push_back({onset, sound, left, right});
    mix.longestFrames = std::max(mix.longestFrames, sound->size() / 2);
  }
  // The onsets are in order already: the onset grows with the frame.
  return lastOnset;
}
