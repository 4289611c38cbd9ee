// Whole runs through the native test host: a recorded run played back and taken over in the
// middle, finished differently (also in practice, with a death and a checkpoint respawn), and
// one player live over the other's playback. The mended replay the bot saves must play back the
// taken-over run bit for bit from level entry.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/bot_state.h"
#include "core/live_player.h"
#include "core/take_over.h"
#include "files/replay_files.h"
#include "tests/core/level_host.h"
#include "tests/core/temp_directory.h"

namespace {

constexpr int frameCap = 20000;  // no run of this level takes nearly as many frames

class TakeOverRun : public InTempDirectory {
 protected:
  void SetUp() override {
    InTempDirectory::SetUp();
    resetHost("Run");
  }
  void TearDown() override {
    releaseHost();
    InTempDirectory::TearDown();
  }
};

// Both players by the autopilot looking `lead` ahead, until the level completes.
void finishWithAutopilot(float leadOne, float leadTwo) {
  for (int frame = 0; frame < frameCap && host.finishes == 0; ++frame) {
    followAutopilot(true, leadOne);
    followAutopilot(false, leadTwo);
    runFrame();
  }
}

// Records the level with the autopilot and saves it as "replays\Run.qfr"; returns its inputs.
std::vector<Input> recordRun() {
  bot.mode = BotMode::Record;
  enterLevel();
  finishWithAutopilot(60.0f, 60.0f);
  EXPECT_EQ(host.finishes, 1);
  leaveLevel();
  return bot.currentReplay->inputs;
}

// Imports a saved replay and enters the level in Playback.
void enterPlayback(const std::string& name) {
  bot.currentReplay = loadFrameReplay(name);
  ASSERT_TRUE(bot.currentReplay) << name;
  bot.mode = BotMode::Playback;
  host.finishes = 0;
  enterLevel();
}

// Plays the current Replay from level entry to completion; returns the path.
std::map<int, std::string> playBack(const std::string& name) {
  enterPlayback(name);
  for (int frame = 0; frame < frameCap && host.finishes == 0; ++frame) runFrame();
  EXPECT_EQ(host.finishes, 1) << "the playback of " << name << " must complete the level";
  EXPECT_EQ(host.layer.attempt, 1) << "the playback of " << name << " must not die";
  leaveLevel();
  return host.path;
}

std::string words(const std::vector<Input>& inputs) {
  std::string text;
  for (const Input& input : inputs)
    text += std::to_string(input.frame) + (input.pressed ? "P" : "R") + (input.playerFlag ? "1 " : "2 ");
  return text;
}

std::vector<Input> before(const std::vector<Input>& inputs, int32_t frame) {
  std::vector<Input> kept;
  for (const Input& input : inputs)
    if (input.frame < frame) kept.push_back(input);
  return kept;
}

TEST_F(TakeOverRun, TakenOverInTheMiddleAndFinishedDifferentlyThePlaybackEqualsTheRun) {
  const std::vector<Input> original = recordRun();
  enterPlayback("Run");
  // In the middle, at a frame where the playback holds a button the player does not.
  while (bot.frameCounter < 300 || !(host.one.holding || host.two.holding)) runFrame();
  const int switchFrame = bot.frameCounter;
  const bool heldOne = host.one.holding;
  ASSERT_TRUE(takeOverNow());
  EXPECT_FALSE(host.one.holding || host.two.holding) << "the held button is released at the switch";
  const Input& release = bot.currentReplay->inputs.back();
  EXPECT_TRUE(!release.pressed && release.playerFlag == heldOne && release.frame == switchFrame);
  finishWithAutopilot(45.0f, 75.0f);  // another way to the end
  ASSERT_EQ(host.finishes, 1);
  const auto takenOver = host.path;
  ASSERT_GT(takenOver.rbegin()->first, switchFrame + 100);

  auto mended = loadFrameReplay("Run mended");
  ASSERT_TRUE(mended) << "the mended replay is saved as \"Run mended\"";
  const std::vector<Input> kept = before(original, switchFrame);
  ASSERT_GE(mended->inputs.size(), kept.size());
  const std::vector<Input> prefix(mended->inputs.begin(), mended->inputs.begin() + kept.size());
  EXPECT_EQ(words(prefix), words(kept)) << "the inputs before the switch are kept as they were";
  for (size_t i = kept.size(); i < mended->inputs.size(); ++i) EXPECT_GE(mended->inputs[i].frame, switchFrame);
  EXPECT_NE(words(mended->inputs), words(original)) << "the run was finished differently";
  EXPECT_EQ(words(loadFrameReplay("Run")->inputs), words(original)) << "the imported replay is untouched";

  EXPECT_EQ(playBack("Run mended"), takenOver);
}

TEST_F(TakeOverRun, TakenOverInPracticeWithADeathAndACheckpointRespawnThePlaybackEqualsTheRun) {
  recordRun();
  enterPlayback("Run");
  setPractice(true);
  while (bot.frameCounter < 200) runFrame();
  ASSERT_TRUE(takeOverNow());
  int checkpointFrame = -1;
  int deaths = 0;
  for (int frame = 0; frame < frameCap && host.finishes == 0; ++frame) {
    if (checkpointFrame < 0 && bot.frameCounter == 260 && !host.layer.dead) {
      placeCheckpoint();
      checkpointFrame = bot.frameCounter;
    }
    const bool careless = checkpointFrame >= 0 && deaths == 0;  // no jumps until the first death
    if (!careless) {
      followAutopilot(true);
      followAutopilot(false);
    } else if (host.one.holding) {
      release(true);
    }
    const bool alive = !host.layer.dead;
    runFrame();
    if (alive && host.layer.dead) ++deaths;
  }
  ASSERT_EQ(host.finishes, 1);
  ASSERT_EQ(deaths, 1);
  ASSERT_EQ(checkpointFrame, 260);
  const auto takenOver = host.path;  // cut back to the checkpoint by the respawn

  auto mended = loadFrameReplay("Run mended");
  ASSERT_TRUE(mended);
  EXPECT_EQ(playBack("Run mended"), takenOver);
}

TEST_F(TakeOverRun, TakenOverOnTheFirstPressThatPressIsTheFirstInputRecorded) {
  const std::vector<Input> original = recordRun();
  takeOver.onFirstPress = true;
  enterPlayback("Run");
  while (bot.frameCounter < 250) runFrame();
  const int switchFrame = bot.frameCounter;
  press(false);
  EXPECT_EQ(bot.mode, BotMode::Record);
  const std::vector<Input> kept = before(original, switchFrame);
  ASSERT_GT(bot.currentReplay->inputs.size(), kept.size());
  const Input& first = bot.currentReplay->inputs[kept.size()];
  EXPECT_TRUE(first.pressed && !first.playerFlag && first.frame == switchFrame) << words(bot.currentReplay->inputs);
  finishWithAutopilot(60.0f, 50.0f);
  ASSERT_EQ(host.finishes, 1);
  const auto takenOver = host.path;
  EXPECT_EQ(playBack("Run mended"), takenOver);
}

TEST_F(TakeOverRun, PlayerTwoLiveOverPlayerOnesPlaybackThenBothPlayedBack) {
  const std::vector<Input> original = recordRun();
  livePlayer.choice = LiveChoice::PlayerTwo;
  enterPlayback("Run");
  int deaths = 0;
  for (int frame = 0; frame < frameCap && host.finishes == 0; ++frame) {
    // Player two misses its first jump once: a death, and the level restarts.
    if (deaths > 0 || host.one.xPosition < 150.0f) followAutopilot(false, 70.0f);
    followAutopilot(true);  // player one's presses are the replay's: kept from the game
    const bool alive = !host.layer.dead;
    runFrame();
    if (alive && host.layer.dead) ++deaths;
  }
  ASSERT_EQ(host.finishes, 1);
  ASSERT_GE(deaths, 1);
  const auto live = host.path;

  auto mended = loadFrameReplay("Run mended");
  ASSERT_TRUE(mended);
  std::vector<Input> playerOne, playerOneOriginal;
  for (const Input& input : mended->inputs)
    if (input.playerFlag) playerOne.push_back(input);
  for (const Input& input : original)
    if (input.playerFlag) playerOneOriginal.push_back(input);
  EXPECT_EQ(words(playerOne), words(playerOneOriginal)) << "player one's inputs as the replay had them";
  livePlayer.choice = LiveChoice::None;
  EXPECT_EQ(playBack("Run mended"), live);
}

}  // namespace
