#pragma once
// The rule between the game's frame rate and the video's: the game's rate must be a whole
// multiple of the output rate, and every ratio-th drawn frame becomes one video frame
// (240 to 60 keeps every 4th frame, starting with the level's first).
#include <string>

struct FrameRatio {
  int ratio = 0;        // drawn frames per video frame; 0 when the rates do not fit
  std::string problem;  // why they do not fit, for the Render section and the console; empty when they do
};

// From the fixed step the game runs at (seconds per frame) and the wanted output rate.
FrameRatio frameRatio(float fixedStep, int outputRate);

// True when the level's drawn frame with this index (0 = the first frame after entry) is kept.
inline bool keepsFrame(long long levelFrame, int ratio) { return ratio > 0 && levelFrame % ratio == 0; }
