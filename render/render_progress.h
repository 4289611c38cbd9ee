#pragma once
// A running render's progress as the Render section shows it: the video frames written of the
// frames expected, how fast against real time (video seconds written per second of the render)
// and the time left at that speed.
#include <cstdint>
#include <string>

struct RenderProgress {
  uint64_t written = 0;     // video frames handed to the encoder
  uint64_t expected = 0;    // video frames the replay is expected to give; 0: not known
  double speed = 0.0;       // times real time; 0 until something was written
  double secondsLeft = -1;  // at that speed; negative when not known
};

// From the frames written in `elapsedSeconds` of the render, at `outputRate` video frames a
// second. Once more frames are written than were expected, the end is no longer known.
RenderProgress renderProgress(uint64_t written, uint64_t expected, double elapsedSeconds, int outputRate);

// "Frames 120 of 600, 2.4x real time, 8 s left", or with what is not known left out.
std::string renderProgressText(const RenderProgress& progress);

// The video frames that `levelFrames` drawn frames give, every ratio-th from the first kept;
// 0 when either is not known.
uint64_t videoFramesOf(long long levelFrames, int ratio);
