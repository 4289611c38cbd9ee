// Parts of the renderer checked on their own, where the track as a whole would hide them: the
// onset arithmetic over hours, and the limiter's look-ahead across the blocks it is fed in.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clicks/click_plan.h"
#include "clicks/peak_limiter.h"
#include "clicks_fixture.h"

namespace {

TEST(OnsetFrame, IsExactForEveryFrameOfAnHourLongReplay) {
  struct Case {
    const char* name;
    int fps, rate;
  };
  const Case cases[] = {{"60 fps at 48 kHz", 60, 48000},
                        {"240 fps at 44.1 kHz", 240, 44100},
                        {"144 fps at 44.1 kHz", 144, 44100},
                        {"360 fps at 48 kHz", 360, 48000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t wrong = 0;
    for (int32_t frame = 0; frame <= c.fps * 3600; ++frame)
      if (onsetFrame(frame, c.fps, c.rate, 0) != expectedOnset(frame, c.fps, c.rate)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(onsetFrame(c.fps * 3600, c.fps, c.rate, 0), int64_t{3600} * c.rate) << "an hour in, not a frame off";
    EXPECT_EQ(onsetFrame(c.fps, c.fps, c.rate, -250), c.rate * 3 / 4);
  }
}

// Stereo frames: silence with `peaks` at the given frames, both channels.
std::vector<float> withPeaks(size_t frames, const std::vector<std::pair<size_t, float>>& peaks) {
  std::vector<float> mix(2 * frames, 0.1f);
  for (const auto& [at, value] : peaks) mix[2 * at] = mix[2 * at + 1] = value;
  return mix;
}

// Runs the limiter over `mix` in blocks of `block` frames, as the renderer feeds it.
std::vector<float> limited(std::vector<float> mix, size_t block, PeakLimiter& limiter) {
  const size_t frames = mix.size() / 2;
  std::vector<float> out;
  for (size_t start = 0; start < frames; start += block) {
    const size_t count = std::min(block, frames - start);
    std::vector<float> part(2 * (count + limiter.lookahead), 0.0f);
    std::copy(mix.begin() + 2 * start, mix.begin() + 2 * std::min(frames, start + count + limiter.lookahead),
              part.begin());
    limitBlock(limiter, part.data(), count);
    out.insert(out.end(), part.begin(), part.begin() + 2 * count);
  }
  return out;
}

TEST(PeakLimiter, BringsEachPeakToTheCeilingAheadOfTimeWhateverTheBlocks) {
  const float ceiling = std::pow(10.0f, -0.2f / 20);  // -0.2 dBFS
  const std::vector<float> mix = withPeaks(20000, {{1000, 2.0f}, {1010, -1.5f}, {15000, 0.9f}});
  for (size_t block : {20000, 1000, 999, 37}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    PeakLimiter limiter = makePeakLimiter(48000);
    ASSERT_EQ(limiter.lookahead, 96u);
    const std::vector<float> out = limited(mix, block, limiter);
    EXPECT_NEAR(out[2 * 1000], ceiling, 1e-6);
    EXPECT_LE(std::fabs(out[2 * 1010]), ceiling);
    EXPECT_EQ(out[2 * (1000 - 96)], 0.1f) << "untouched before the look-ahead";
    EXPECT_LT(out[2 * (1000 - 48)], 0.1f) << "already falling half way";
    EXPECT_GT(out[2 * (1000 - 48)], 0.1f * ceiling / 2) << "falling, not cut";
    EXPECT_LT(out[2 * 1200], 0.1f) << "recovering";
    EXPECT_NEAR(out[2 * 14000], 0.1f, 0.0005f) << "recovered over some 50 ms time constants";
    EXPECT_NEAR(out[2 * 15000], 0.9f, 0.002f) << "a peak under the ceiling is not limited";
    EXPECT_NEAR(limiter.lowestGain, ceiling / 2, 1e-6);
    for (float value : out) ASSERT_LE(std::fabs(value), ceiling + 1e-6f);
    static std::vector<float> first;
    if (block == 20000)
      first = out;
    else
      EXPECT_TRUE(out == first) << "the result depends on the block size";
  }
}

}  // namespace
