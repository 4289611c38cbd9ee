/*
 * Turns frame counts and elapsed time into speed and time left, and formats them as one line of
 * text. Unknown values keep their defaults, which the formatter recognises and leaves out.
 */
#include "render/render_progress.h"

#include <cmath>
#include <cstdio>

RenderProgress renderProgress(uint64_t written, uint64_t expected, double elapsedSeconds, int outputRate) {
  RenderProgress progress;
  progress.written = written;
  progress.expected = expected;
  // Written as a negation so that a NaN time is refused too.
  if (written == 0 || !(elapsedSeconds > 0.0) || outputRate <= 0) return progress;
  const double framesPerSecond = static_cast<double>(written) / elapsedSeconds;
  progress.speed = framesPerSecond / outputRate;
  // 120 of 600 frames in 0.8 s at 60 a second: 150 frames per second, 2.5x, 3.2 s left. The check
  // keeps the unsigned difference from wrapping.
  if (expected >= written) progress.secondsLeft = static_cast<double>(expected - written) / framesPerSecond;
  return progress;
}

std::string renderProgressText(const RenderProgress& progress) {
  char text[128];
  int length =
      progress.expected > 0
          ? std::snprintf(text, sizeof text, "Frames %llu of %llu", static_cast<unsigned long long>(progress.written),
                          static_cast<unsigned long long>(progress.expected))
          : std::snprintf(text, sizeof text, "Frames %llu", static_cast<unsigned long long>(progress.written));
  if (progress.speed > 0.0)
    length += std::snprintf(text + length, sizeof text - length, ", %.1fx real time", progress.speed);
  if (progress.speed > 0.0 && progress.secondsLeft >= 0.0) {
    // Rounded up before the split: 3.2 shows as 4 s, and 59.3 as 1 min 00 s.
    const long long left = std::llround(std::ceil(progress.secondsLeft));
    if (left >= 60)
      std::snprintf(text + length, sizeof text - length, ", %lld min %02lld s left", left / 60, left % 60);
    else
      std::snprintf(text + length, sizeof text - length, ", %lld s left", left);
  }
  return text;
}

uint64_t videoFramesOf(long long levelFrames, int ratio) {
  if (levelFrames <= 0 || ratio <= 0) return 0;
  // Rounds up, since the first frame is kept: 7 frames at ratio 4 give 2, frames 0 and 4.
  return static_cast<uint64_t>((levelFrames + ratio - 1) / ratio);
}
