// The floats of the bot's files through each GDR form and back, bit for bit: negative zero,
// signalling and quiet NaNs with their payloads, infinities, the smallest and largest numbers.
// Loading a signalling NaN into an x87 register quietens it, which an unoptimised 32-bit build
// does wherever a float is returned from a function; this runs in every build.
#include <cstring>

#include "host/game_build.h"
#include "tests/gdr/gdr_test_support.h"

namespace {

constexpr GdrFormat allFormats[] = {GdrFormat::Json, GdrFormat::Msgpack, GdrFormat::Gdr2};

const char* nameOf(GdrFormat format) {
  return format == GdrFormat::Json ? "JSON" : format == GdrFormat::Msgpack ? "MessagePack" : "GDR 2";
}

// Into place by memcpy: a float returned from a function would pass through an x87 register.
void setBits(float& value, uint32_t bits) { std::memcpy(&value, &bits, 4); }

uint32_t bitsOf(const float& value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

constexpr uint32_t oddFloats[] = {
    0x80000000,  // -0
    0x00000000,  // +0
    0x7F800001,  // a signalling NaN
    0xFFA00123,  // a negative signalling NaN with a payload
    0x7FC00001,  // a quiet NaN with a payload
    0xFFC00000,  // the negative quiet NaN
    0x7F800000,  // infinity
    0xFF800000,  // -infinity
    0x00000001,  // the smallest subnormal
    0x807FFFFF,  // the largest negative subnormal
    0x7F7FFFFF,  // the largest finite float
    0x3DCCCCCD,  // 0.1
    0x15AE43FD,  // 7.038531e-26, whose shortest text read as a double rounds to another float
    0x95AE43FD,  // -7.038531e-26, the only other such float
};

// One player's inputs, so that GDR 2, which merges the players by x, keeps their order.
TEST(GdrBitsTest, PositionsTravelBitForBit) {
  Replay replay = frameReplay({}, 1.0f / 60, 1.0f);
  replay.positionMode = true;
  for (size_t i = 0; i < std::size(oddFloats); ++i) {
    replay.inputs.push_back(makeInput(0, i % 2 == 0, true));
    setBits(replay.inputs.back().xPosition, oddFloats[i]);
  }
  for (const GdrFormat format : allFormats) {
    SCOPED_TRACE(nameOf(format));
    const GdrReplay back = read(written(gdrFromReplay(replay, gameBuildVersion), format).bytes, format);
    ASSERT_EQ(back.replay.inputs.size(), std::size(oddFloats));
    for (size_t i = 0; i < std::size(oddFloats); ++i)
      EXPECT_EQ(bitsOf(back.replay.inputs[i].xPosition), oddFloats[i]) << "input " << i;
  }
}

TEST(GdrBitsTest, TheHeaderTravelsBitForBit) {
  for (const bool positions : {false, true}) {
    for (const uint32_t bits : oddFloats) {
      SCOPED_TRACE((positions ? "positions, " : "frames, ") + std::to_string(bits));
      Replay replay = frameReplay({makeInput(positions ? 0 : 5, true, true, positions ? 3.5f : 0.0f)});
      replay.positionMode = positions;
      setBits(replay.frameInterval, bits);
      setBits(replay.speed, bits ^ 0x80000000);  // the other sign
      for (const GdrFormat format : allFormats) {
        const GdrReplay back = read(written(gdrFromReplay(replay, gameBuildVersion), format).bytes, format);
        EXPECT_TRUE(back.exactHeader) << nameOf(format);
        EXPECT_EQ(bitsOf(back.replay.frameInterval), bits) << nameOf(format);
        EXPECT_EQ(bitsOf(back.replay.speed), bits ^ 0x80000000) << nameOf(format);
      }
    }
  }
}

}  // namespace
