#pragma once
// Renders a click track: a clickpack's samples placed at every press and release of a replay,
// mixed, kept from clipping by a limiter and written as WAV or FLAC, with an optional waveform
// picture. It takes a plain list of actions and the frame rate, so the command-line tool and the
// bot itself (for the audio of a video render) share it. Nothing here prints or exits: failures
// come back as a message.
//
// Each action's sound starts at frame round(frame / frameRate * sampleRate) + offset of the track,
// computed from the frame on its own (rounding half away from zero), so nothing drifts however
// long the replay. Sounds that overlap add up. An action whose sound would end before the track
// starts (a negative frame, or a large negative offset) is dropped, and the summary says so; one
// that starts before the track and ends in it is cut to what lies in the track.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clicks/click_kinds.h"
#include "clicks/clickpack.h"
#include "clicks/track_file.h"

struct ClickAction {
  int32_t frame;   // as the replay counts them
  uint8_t player;  // 0 for player one, 1 for player two
  bool down;       // press, else release
};

struct ClickTrackOptions {
  int sampleRate = 48000;  // 44100 or 48000
  TrackEncoding encoding = TrackEncoding::Pcm16;
  double offsetMs = 0;  // shifts every sound, later when positive; sounds starting before 0 are cut
  ClickThresholds thresholds;
  uint32_t seed = 1;                     // picks the sample of a folder, the volume and pitch variation
  double volumeVariation = 0.1;          // each sound plays at a random volume in [1 - this, 1] of `volume`
  double pitchVariation = 0;             // each sound plays up to this much higher or lower (0.05: +-5 %)
  double pan = 0;                        // 0: both players in the middle; 1: player one left, two right
  double volume = 1;                     // of the clicks
  double noiseVolume = 0.25;             // of the pack's noise loop; 0 leaves it out
  std::string waveformPath;              // when not empty, a PNG of the track is written there too
  std::vector<std::string> readFiles;    // what else the render reads (the replay): no output may be one
  double maxSeconds = 12 * 3600;         // longer tracks are refused: a wrong frame rate or a broken replay
  std::function<void(double)> progress;  // called with the share rendered, 0 to 1
  // Asked between blocks; when it says true the render stops and removes its temporary files.
  std::function<bool()> stop;
  // Whether the process of an id runs: the temporary files of the outputs that processes no
  // longer running have left (OUT.<id>.part: renders that were killed) are removed before the
  // render (platform/stale_temporaries.h).
  ProcessRunning processRunning = osProcessIsRunning;
};

struct ClickTrackSummary {
  size_t placed[2][clickKindCount] = {};  // [press, release][kind], silent releases included
  size_t silentReleases = 0;              // releases placed while the pack has no release sample
  size_t dropped = 0;                     // actions not placed: their sounds would end before the track starts
  int32_t droppedFrames[2] = {};          // the first and the last of their frames
  size_t cut = 0;                         // placed sounds that start before the track: their starts are cut off
  int64_t frames = 0;                     // length of the track at sampleRate
  int sampleRate = 0;
  TrackEncoding encoding = TrackEncoding::Pcm16;
  bool flac = false;
  bool noise = false;
  float lowestGain = 1;  // the limiter's deepest cut, 1 when it never acted
  std::vector<std::string> notes;
};

// One line: what was placed, of what kind, how long the track is and anything to know.
std::string describeClickTrack(const ClickTrackSummary& summary);

// What the render left out, for a warning; empty when it dropped nothing.
std::string describeDroppedActions(const ClickTrackSummary& summary);

bool renderClickTrack(const std::vector<ClickAction>& actions, double frameRate, const std::string& packPath,
                      const std::string& outPath, const ClickTrackOptions& options, ClickTrackSummary& summary,
                      std::string& error);
