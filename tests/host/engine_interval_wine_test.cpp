// The intervals that the bot hands the engine, as the shipped build computes them (win32,
// optimised), against a fake libcocos2d.dll: each is the single-precision step widened to
// double, bit for bit, and the bot's reads agree with what it set. The expected bits were
// worked out apart from this code (IEEE single-precision division and product, then widened).
#include <gtest/gtest.h>
#include <windows.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "core/handlers.h"
#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "overlay/mode_selection.h"
#include "overlay/overlay_state.h"
#include "overlay/speed_controls.h"
#include "tests/host/fake_cocos_state.h"

namespace {

using GameSetsIntervalFn = void (*)(double);

struct FakeEngine {
  FakeEngineState* state = nullptr;
  GameSetsIntervalFn gameSetsInterval = nullptr;
};

FakeEngine loadFake() {
  HMODULE engine = LoadLibraryA("libcocos2d.dll");
  if (!engine) return {};
  auto stateOf =
      reinterpret_cast<FakeEngineState* (*)()>(reinterpret_cast<void*>(GetProcAddress(engine, "fakeEngineState")));
  auto setter =
      reinterpret_cast<GameSetsIntervalFn>(reinterpret_cast<void*>(GetProcAddress(engine, "fakeGameSetsInterval")));
  return {stateOf ? stateOf() : nullptr, setter};
}

uint64_t bitsOf(double value) { return std::bit_cast<uint64_t>(value); }
uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }
float floatOf(uint32_t bits) { return std::bit_cast<float>(bits); }

class EngineInterval : public testing::Test {
 protected:
  void SetUp() override {
    static const FakeEngine loaded = loadFake();
    fake = loaded;
    ASSERT_NE(fake.state, nullptr);
    ASSERT_NE(fake.gameSetsInterval, nullptr);
    *fake.state = FakeEngineState{};
    bot = BotState{};
    overlay = OverlayState{};
    frameIntervalState = FrameIntervalState{};
  }
  void TearDown() override { bot = BotState{}; }

  static void makeCurrent(uint32_t speedBits, uint32_t intervalBits) {
    bot.currentReplay = std::make_unique<Replay>();
    bot.currentReplay->speed = floatOf(speedBits);
    bot.currentReplay->frameInterval = floatOf(intervalBits);
  }

  FakeEngine fake;
};

TEST_F(EngineInterval, ApplyFpsHandsTheSinglePrecisionIntervalWidened) {
  struct Row {
    const char* name;
    float rate;
    uint64_t interval;  // (double)(1.0f / rate)
  };
  const Row rows[] = {
      {"240", 240.0f, 0x3F71111120000000},
      {"144", 144.0f, 0x3F7C71C720000000},
      {"59.94", 59.94f, 0x3F911570C0000000},
      {"75", 75.0f, 0x3F8B4E81C0000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    *fake.state = FakeEngineState{};
    overlay.fpsInput = row.rate;
    applyFrameRate();
    EXPECT_EQ(bitsOf(fake.state->application.animationInterval), row.interval);
    EXPECT_EQ(bitsOf(frameInterval()), row.interval);  // what the FPS readout divides
  }
}

// speed 1.1f × 1/60f: the single-precision product differs from the double product of the
// same floats (0x3F92C5F943A06D40), which an x87 build hands over when it drops the rounding.
constexpr uint32_t speedBits = 0x3F8CCCCD;         // 1.1f
constexpr uint32_t intervalBits = 0x3C888889;      // 1.0f / 60
constexpr uint64_t stepBits = 0x3F92C5F940000000;  // (double)(1.1f * (1.0f / 60))

TEST_F(EngineInterval, PlaybackChosenDuringALevelHandsTheReplaysStep) {
  makeCurrent(speedBits, intervalBits);
  bot.levelActive = true;
  selectPlaybackMode();
  EXPECT_EQ(bot.mode, BotMode::Playback);
  EXPECT_EQ(bitsOf(fake.state->application.animationInterval), stepBits);
}

TEST_F(EngineInterval, LevelEntryInPlaybackHandsTheReplaysStep) {
  makeCurrent(speedBits, intervalBits);
  bot.mode = BotMode::Playback;
  onOpenLevel(nullptr, nullptr);
  EXPECT_EQ(bitsOf(fake.state->application.animationInterval), stepBits);
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 60.0);  // the game's own, taken before
}

TEST_F(EngineInterval, PositionImportDuringALevelHandsTheReplaysStep) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("dava-interval-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder / "replays");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  {
    std::FILE* file = std::fopen("replays/slow.dava", "wb");
    ASSERT_NE(file, nullptr);
    const uint32_t header[2] = {intervalBits, speedBits};
    const unsigned char record[6] = {0, 0, 0x48, 0x43, '1', '0'};  // x 200, press, player two
    std::fwrite(header, 4, 2, file);
    std::fwrite(record, 1, 6, file);
    std::fclose(file);
  }
  bot.levelActive = true;
  importReplay("slow");
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_TRUE(bot.currentReplay->positionMode);
  EXPECT_EQ(bitsOf(fake.state->application.animationInterval), stepBits);
}

TEST_F(EngineInterval, ReadoutsUseTheSinglePrecisionStep) {
  // The replay frame rate: 1 / (speed × interval) in single precision.
  EXPECT_EQ(bitsOf(1.0f / replayStep(floatOf(speedBits), floatOf(intervalBits))), 0x425A2E8Bu);
  // The game's rate after Apply FPS 240: 1 / (double)(1.0f / 240).
  overlay.fpsInput = 240.0f;
  applyFrameRate();
  EXPECT_EQ(bitsOf(1.0 / frameInterval()), 0x406DFFFFE5C00017u);
}

TEST_F(EngineInterval, ReadsFollowTheBotsIntervalUntilTheGameSetsItsOwn) {
  overlay.fpsInput = 240.0f;
  applyFrameRate();
  EXPECT_EQ(fake.state->director.animationInterval, 1.0 / 60.0);  // the director is not told
  // A recording started now runs at 240 frames per second.
  bot.mode = BotMode::Record;
  onOpenLevel(nullptr, nullptr);
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bitsOf(bot.currentReplay->frameInterval), 0x3B888889u);  // 1.0f / 240
  EXPECT_EQ(bot.intervalToRestore, static_cast<double>(1.0f / 240.0f));

  fake.gameSetsInterval(1.0 / 30.0);  // the game's own setting, through the director
  EXPECT_EQ(frameInterval(), 1.0 / 30.0);
}

TEST_F(EngineInterval, SignallingNaNHeaderBitsSurviveLoadAndSave) {
  const auto folder = std::filesystem::temp_directory_path() / ("dava-nan-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  makeCurrent(0xFF80ABCDu, 0x7F800001u);  // signalling NaNs: the quiet bit 0x00400000 clear
  bot.currentReplay->name = "nan";
  bot.currentReplay->inputs.push_back(makeInput(3, true, false));
  saveReplay();
  auto loaded = loadFrameReplay("nan");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(bitsOf(loaded->frameInterval), 0x7F800001u);
  EXPECT_EQ(bitsOf(loaded->speed), 0xFF80ABCDu);
  // Loaded, kept as the current Replay and written again: the same bits.
  loaded->name = "again";
  bot.currentReplay = std::move(loaded);
  saveReplay();
  auto again = loadFrameReplay("again");
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(bitsOf(again->frameInterval), 0x7F800001u);
  EXPECT_EQ(bitsOf(again->speed), 0xFF80ABCDu);
}

}  // namespace
