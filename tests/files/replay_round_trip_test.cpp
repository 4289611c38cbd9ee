// Any Replay saved and loaded again gives back its header bits and inputs, NaN payloads and
// negative frames included: seeded random replays through the codec and through the files.
#include <bit>
#include <random>

#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "in_temp_folder.h"
#include "replay/replay_codec.h"

namespace {

// The generator depends on the seed alone, so the seed in a failure's trace is enough to build the
// same replay again.
Replay randomReplay(uint32_t seed) {
  std::mt19937 random(seed);
  Replay replay;
  // Header bits: every third seed draws from the NaN and infinity patterns.
  auto floatBits = [&] {
    uint32_t bits = random();
    // Setting all eight exponent bits makes the value an infinity when the mantissa is zero and a
    // NaN otherwise. The choice is made for each value, about one time in three.
    if (random() % 3 == 0) bits |= 0x7F800000u;
    return std::bit_cast<float>(bits);
  };
  replay.frameInterval = floatBits();
  replay.speed = floatBits();
  replay.name = "seed" + std::to_string(seed);
  // Between 1 and 300, never 0, because a file without a record loads as nothing.
  const size_t count = 1 + random() % 300;
  for (size_t i = 0; i < count; ++i) {
    const int32_t frame = static_cast<int32_t>(random());
    replay.inputs.push_back(makeInput(frame, random() & 1, random() & 1));
  }
  return replay;
}

void expectSameBitsAndInputs(const Replay& loaded, const Replay& original) {
  // Compared as integers, since a NaN is unequal to itself and a float comparison would also miss
  // a changed payload.
  EXPECT_EQ(std::bit_cast<uint32_t>(loaded.frameInterval), std::bit_cast<uint32_t>(original.frameInterval));
  EXPECT_EQ(std::bit_cast<uint32_t>(loaded.speed), std::bit_cast<uint32_t>(original.speed));
  ASSERT_EQ(loaded.inputs.size(), original.inputs.size());
  for (size_t i = 0; i < loaded.inputs.size(); ++i) {
    const Input& a = loaded.inputs[i];
    const Input& b = original.inputs[i];
    ASSERT_TRUE(a.frame == b.frame && a.pressed == b.pressed && a.playerFlag == b.playerFlag) << "input " << i;
    // The six-byte record has no room for these two fields, so a loaded input must hold their
    // fixed values.
    ASSERT_EQ(a.xPosition, 0.0f);
    ASSERT_EQ(a.reserved, 1);
  }
}

TEST(ReplayRoundTrip, ThroughTheCodecKeepsHeaderBitsAndInputs) {
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    SCOPED_TRACE(seed);
    const Replay original = randomReplay(seed);
    const auto bytes = encodeFrameReplay(original);
    ASSERT_EQ(bytes.size(), 8 + 6 * original.inputs.size());
    const auto loaded = decodeFrameReplay(bytes.data(), bytes.size());
    ASSERT_NE(loaded, nullptr);
    expectSameBitsAndInputs(*loaded, original);
  }
}

using ReplayFileRoundTrip = InTempFolder;

TEST_F(ReplayFileRoundTrip, SavedAndLoadedByNameKeepsHeaderBitsInputsAndName) {
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(seed);
    const Replay original = randomReplay(seed);
    // A copy, so that clearing positionMode in the save leaves the original untouched for the
    // comparison.
    bot.currentReplay = std::make_unique<Replay>(original);
    // Odd seeds start in position mode, and each must still come back as a frame replay.
    bot.currentReplay->positionMode = (seed & 1) != 0;
    saveReplay();
    const auto loaded = loadFrameReplay(original.name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, original.name);
    EXPECT_FALSE(loaded->positionMode);
    expectSameBitsAndInputs(*loaded, original);
  }
}

}  // namespace
