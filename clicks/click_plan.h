#pragma once
// Which sound plays where: for every action, in order of frames, its kind from the time since
// the same player's previous action, the folder that kind plays from, a sample of it picked by
// the seeded generator, and its onset, volume, pitch and pan.
#include <vector>

#include "clicks/click_track.h"
#include "clicks/track_mixer.h"
#include "clicks/waveform_png.h"

// The onset in track frames of an action at `frame`: round(frame / frameRate * sampleRate) plus
// the offset, both rounded half away from zero. frame * sampleRate is exact in a double, so one
// division is the only rounding before the last.
int64_t onsetFrame(int32_t frame, double frameRate, int sampleRate, double offsetMs);

// Fills `mix` with the placements and `summary` with their counts; `marks` gets one per action
// placed. Returns the onset of the last action placed, -1 when none was.
int64_t planClickTrack(const std::vector<ClickAction>& actions, double frameRate, const ClickPack& pack,
                       const ClickTrackOptions& options, TrackMix& mix, std::vector<WaveformMark>& marks,
                       ClickTrackSummary& summary);
