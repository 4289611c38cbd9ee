// Parts of the renderer checked on their own, where the track as a whole would hide them: the
// onset arithmetic over hours, the limiter's look-ahead across the blocks it is fed in, and the
// waveform's time labels, in their words and drawn where they belong.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clicks/click_plan.h"
#include "clicks/peak_limiter.h"
#include "clicks/pixel_font.h"
#include "clicks/waveform_png.h"
#include "clicks_fixture.h"

namespace {

TEST(OnsetFrame, IsExactForEveryFrameOfAnHourLongReplay) {
  struct Case {
    const char* name;
    int fps, rate;
  };
  // Most of these pairs do not give whole track frames: at 144 fps and 44.1 kHz a replay frame is
  // 306.25, so frame 2 at 612.5 must round away from zero to 613.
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
    // One second minus 250 ms: three quarters of the rate, 36000 at 48 kHz and 33075 at 44.1 kHz.
    EXPECT_EQ(onsetFrame(c.fps, c.fps, c.rate, -250), c.rate * 3 / 4);
  }
}

// Stereo frames: silence with `peaks` at the given frames, both channels.
std::vector<float> withPeaks(size_t frames, const std::vector<std::pair<size_t, float>>& peaks) {
  // Between the peaks the mix sits at 0.1, so the limiter's gain can be read there as the output
  // divided by 0.1.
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
    // Each block is handed over with the look-ahead's frames behind it, so a peak in the next
    // block can already lower the gain in this one. Past the end of the mix these frames stay
    // zero.
    std::vector<float> part(2 * (count + limiter.lookahead), 0.0f);
    std::copy(mix.begin() + 2 * start, mix.begin() + 2 * std::min(frames, start + count + limiter.lookahead),
              part.begin());
    limitBlock(limiter, part.data(), count);
    // Only the block's own frames are kept. The frames behind them are copied afresh from the mix
    // for the next block, while the limiter carries its state across.
    out.insert(out.end(), part.begin(), part.begin() + 2 * count);
  }
  return out;
}

TEST(PeakLimiter, BringsEachPeakToTheCeilingAheadOfTimeWhateverTheBlocks) {
  const float ceiling = std::pow(10.0f, -0.2f / 20);  // -0.2 dBFS
  // The peak of 2.0 needs a gain of about 0.489. The one ten frames later needs only 0.651 and
  // arrives while the gain is still low. The last one stays under the ceiling of about 0.977.
  const std::vector<float> mix = withPeaks(20000, {{1000, 2.0f}, {1010, -1.5f}, {15000, 0.9f}});
  // Blocks of 1000 start one exactly on the first peak, and blocks of 37 are shorter than the
  // look-ahead of 96, so the fall in gain runs across several of them.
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
    // Frame 14000 is about 270 ms after the peaks, more than five time constants, so the remaining
    // reduction is below the tolerance.
    EXPECT_NEAR(out[2 * 14000], 0.1f, 0.0005f) << "recovered over some 50 ms time constants";
    EXPECT_NEAR(out[2 * 15000], 0.9f, 0.002f) << "a peak under the ceiling is not limited";
    EXPECT_NEAR(limiter.lowestGain, ceiling / 2, 1e-6);
    for (float value : out) ASSERT_LE(std::fabs(value), ceiling + 1e-6f);
    // Static so that it outlives one pass of the loop. The whole mix in one block must stay first
    // in the list, because every later size is compared with its result exactly.
    static std::vector<float> first;
    if (block == 20000)
      first = out;
    else
      EXPECT_TRUE(out == first) << "the result depends on the block size";
  }
}

TEST(WaveformTimeAxis, LabelsSayTheTimeOfTheirGridLinesInWordsForTheTracksLength) {
  struct Case {
    const char* name;
    double seconds;
    std::vector<std::string> first;  // the first labels, in order
    const char* last;
    int columnsApart;  // between labels
  };
  // The spacing is the step's share of a picture 1600 columns wide: 5 s of 45 s is 177 columns.
  // The last label is the last step before the end, since one at the end itself would have no
  // room.
  const Case cases[] = {
      {"2 s: every tenth of a second", 2, {"0.0 s", "0.1 s", "0.2 s"}, "1.9 s", 80},
      {"10 s: every half second", 10, {"0.0 s", "0.5 s", "1.0 s"}, "9.5 s", 80},
      {"45 s: every 5 s, in seconds", 45, {"0 s", "5 s", "10 s"}, "40 s", 177},
      {"2:30: every 10 s, as m:ss", 150, {"0:00", "0:10", "0:20"}, "2:20", 106},
      {"48 min: every 5 min", 48 * 60, {"0:00", "5:00", "10:00"}, "45:00", 166},
      {"2 h: every 10 min, every second grid line", 7200, {"0:00:00", "0:10:00", "0:20:00"}, "1:50:00", 133},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Waveform waveform = makeWaveform(static_cast<int64_t>(c.seconds * 48000), 48000);
    const std::vector<AxisLabel> labels = timeAxisLabels(waveform);
    ASSERT_GE(labels.size(), c.first.size());
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(labels[i].text, c.first[i]);
    EXPECT_EQ(labels.back().text, c.last);
    EXPECT_EQ(labels[0].x, 0);
    EXPECT_NEAR(labels[1].x - labels[0].x, c.columnsApart, 1);
    for (const AxisLabel& label : labels)
      EXPECT_LE(label.x + 5 + textWidth(label.text, textScale), waveform.width) << label.text << " off the picture";
  }
}

TEST(WaveformTimeAxis, EachLabelIsDrawnInTheFontJustRightOfItsTick) {
  Waveform waveform = makeWaveform(10 * 48000, 48000);
  const Picture picture = decodeRendererPng(waveformPng(waveform));
  ASSERT_EQ(picture.height, 410u);
  const uint32_t axisTop = picture.height - axisHeight;
  // Everything below compares against this pixel, so it must be ink in the glyph for "0". A change
  // to that glyph or to the text's position may need another pixel.
  const std::vector<int> text = picture.colour(5 + 1, axisTop + 8 + 2);  // a pixel of the first glyph, "0"
  const std::vector<AxisLabel> labels = timeAxisLabels(waveform);
  ASSERT_EQ(labels.size(), 20u);
  for (const AxisLabel& label : labels) {
    SCOPED_TRACE(label.text);
    // The tick is recognised by differing from the column two to its right at the same height.
    EXPECT_NE(picture.colour(static_cast<uint32_t>(label.x), axisTop + 2), picture.colour(label.x + 2u, axisTop + 2))
        << "no tick";
    size_t wrong = 0;
    for (size_t i = 0; i < label.text.size(); ++i) {
      const uint8_t* rows = glyphRows(label.text[i]);
      ASSERT_NE(rows, nullptr);
      for (int y = 0; y < glyphHeight * textScale; ++y)
        for (int x = 0; x < glyphWidth * textScale; ++x) {
          // The highest of a row's glyphWidth bits is its leftmost pixel, and each font pixel
          // covers a square of textScale by textScale in the picture.
          const bool ink = rows[y / textScale] & (1 << (glyphWidth - 1 - x / textScale));
          const uint32_t px = static_cast<uint32_t>(label.x + 5 + static_cast<int>(i) * glyphAdvance * textScale + x);
          // Counts both missing ink and stray pixels in the text colour, so a wrong, shifted or
          // overdrawn glyph is caught.
          wrong += (picture.colour(px, axisTop + 8 + static_cast<uint32_t>(y)) == text) != ink;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels that differ from the font's";
  }
}

}  // namespace
