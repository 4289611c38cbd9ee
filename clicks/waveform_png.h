#pragma once
// The --waveform picture: the rendered track's envelope with the actions marked, player one's
// above it and player two's below (presses full height, releases half), under a legend of the
// players' colours and the two marks, over a time axis labelled at its grid lines, as an RGB PNG.
// The PNG is encoded here on zlib, which every build already has: a picture of flat colours needs
// no more, and it works the same in every build without an outside converter.
#include <cstdint>
#include <string>
#include <vector>

struct WaveformMark {
  int64_t frame;   // of the track
  uint8_t player;  // 0 or 1
  bool press;
};

struct Waveform {
  int width = 0, height = 0;
  int64_t trackFrames = 0;
  int sampleRate = 0;
  std::vector<float> low, high;  // per column, of (left + right) / 2
  std::vector<WaveformMark> marks;
  int column = 0;                // the column that the next frame added falls in
  int64_t columnFramesLeft = 0;  // frames still to come in that column
};

// From the top: the legend, player one's lane, the envelope, player two's lane, the time axis.
constexpr int legendHeight = 24, laneHeight = 28, axisHeight = 26;
constexpr int textScale = 2;  // of the pixel font: glyphs 10 x 16

Waveform makeWaveform(int64_t trackFrames, int sampleRate, int width = 1600, int height = 410);

// A label of the time axis: its text ("0.5 s" on a track under a minute with grid lines under a
// second apart, "5 s" on one under a minute, "1:30" under an hour, "1:05:00" past it) at the
// column of its time, where a tick marks it and the text starts just right of it. Labels sit at
// the grid lines, every line or every few so that they do not touch, from 0 to the last one that
// fits in the picture.
struct AxisLabel {
  int x;
  std::string text;
};
std::vector<AxisLabel> timeAxisLabels(const Waveform& waveform);

// Adds the next `count` stereo frames of the track, in order from its start.
void addToWaveform(Waveform& waveform, const float* stereo, size_t count);

// The picture as PNG file bytes.
std::vector<uint8_t> waveformPng(const Waveform& waveform);

// An 8-bit RGB PNG of `rgb` (3 bytes a pixel, rows top to bottom); empty when out of memory.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb);
