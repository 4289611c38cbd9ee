// The automatic save as the game's level completion reaches it: through onFinishLevel, which
// saves first and only then resets the bot.
#include <cstring>

#include "core/handlers.h"
#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "tests/files/in_temp_folder.h"

namespace {

// The game's objects as raw memory: a level description whose name is held inline, and a level
// layer whose players are never looked at on these paths.
struct FakeLevel {
  alignas(8) unsigned char info[0x120] = {};
  alignas(8) unsigned char layer[0x230] = {};
  explicit FakeLevel(const char* name) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    const uint32_t capacity = 15;
    std::memcpy(info + hostfield::levelNameChars, name, length);
    std::memcpy(info + hostfield::levelNameLength, &length, 4);
    std::memcpy(info + hostfield::levelNameCapacity, &capacity, 4);
  }
  LevelInfo* levelInfo() { return reinterpret_cast<LevelInfo*>(info); }
  LevelLayer* levelLayer() { return reinterpret_cast<LevelLayer*>(layer); }
};

using LevelCompleteSave = InTempFolder;

TEST_F(LevelCompleteSave, ARecordedLevelIsSavedUnderItsNameAndTheBotIsDisabled) {
  writeFile("replays/Level Easy.qfr", Bytes(50, 0x55));  // an earlier recording of the level
  FakeLevel level("Level Easy");
  bot.mode = BotMode::Record;
  gameSetsInterval(1.0 / 60.0);
  onOpenLevel(level.levelLayer(), level.levelInfo());
  onPressButton(level.levelLayer(), 7, false);
  onLiftButton(level.levelLayer(), 7, false);
  onFinishLevel(level.levelLayer());
  EXPECT_EQ(readFile("replays/Level Easy.qfr"),
            replayBytes(static_cast<float>(1.0 / 60.0), 1.0f, {{0, '1', '0'}, {0, '0', '0'}}));
  EXPECT_EQ(bot.mode, BotMode::Disabled);
}

TEST_F(LevelCompleteSave, APlayedPositionReplayIsSavedAsAFrameReplay) {
  writeFile("replays/run.dava", replayBytes(0.5f, 1.0f, {{0x449A5000u, '1', '1'}}));
  importReplay("run");
  ASSERT_EQ(bot.mode, BotMode::Playback);
  bot.currentReplay->inputs[0].frame = 42;  // the frame at which playback fired it
  FakeLevel level("Other");
  onFinishLevel(level.levelLayer());
  EXPECT_EQ(readFile("replays/run.qfr"), replayBytes(0.5f, 1.0f, {{42, '1', '1'}}));
  EXPECT_FALSE(bot.currentReplay->positionMode);
  EXPECT_EQ(bot.mode, BotMode::Disabled);
}

TEST_F(LevelCompleteSave, NothingIsSavedWhenDisabledWithNoReplayOrAfterAFramePlayback) {
  FakeLevel level("Level Easy");
  onFinishLevel(level.levelLayer());
  EXPECT_FALSE(exists("replays"));

  writeFile("replays/take.qfr", replayBytes(0.5f, 1.0f, {{3, '1', '0'}}));
  importReplay("take");
  bot.mode = BotMode::Playback;
  bot.currentReplay->inputs.clear();  // changed in memory, but not a recording
  onFinishLevel(level.levelLayer());
  EXPECT_EQ(readFile("replays/take.qfr"), replayBytes(0.5f, 1.0f, {{3, '1', '0'}}));
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"take.qfr"});
}

}  // namespace
