// Practice checkpoints and restarts: what the bot keeps, puts back into the players, cuts from
// a recording and seeks in a playback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include "core/handlers.h"
#include "tests/core/fake_game.h"
#include "tests/support/named_rows.h"

namespace {

using Checkpoints = FakeGameTest;
using Calls = std::vector<std::string>;

// Sets exactly the five fields that sameBits compares, so a trip through a checkpoint can be
// checked in full.
void setSnapshot(Player& player, double vy, float a, float b, float c, float d) {
  player.verticalSpeed = vy;
  player.rotation = a;
  player.gravity = b;
  player.speedFactor = c;
  player.airTime = d;
}

// Compares with memcmp because == would call a NaN unequal to itself and -0.0 equal to 0.0. Going
// field by field keeps padding and the players' other fields out of the result.
bool sameBits(const Player& left, const Player& right) {
  return std::memcmp(&left.verticalSpeed, &right.verticalSpeed, sizeof(double)) == 0 &&
         std::memcmp(&left.rotation, &right.rotation, sizeof(float)) == 0 &&
         std::memcmp(&left.gravity, &right.gravity, sizeof(float)) == 0 &&
         std::memcmp(&left.speedFactor, &right.speedFactor, sizeof(float)) == 0 &&
         std::memcmp(&left.airTime, &right.airTime, sizeof(float)) == 0;
}

TEST_F(Checkpoints, PlacingSnapshotsBothPlayersBeforeTheGameOnceAPlayerIsKnown) {
  // While bot.playerOne is unset the hook keeps no checkpoint, but it still calls the game and
  // hands back its result, 17 from fakePlace.
  EXPECT_EQ(onPlaceCheckpoint(&game.layer), 17);
  EXPECT_TRUE(bot.checkpoints.empty()) << "no frame step or restart yet";

  bot.playerOne = &game.one;
  bot.frameCounter = 23;
  // Bits, not values, are kept: a signalling NaN, a subnormal and a negative zero survive.
  const uint32_t signallingNan = 0x7FA00001;
  // The smallest normal float is about 1.18e-38, so 1e-40f is the subnormal.
  setSnapshot(game.one, -0.0, 1.0f, -1.0f, 1e-40f, 3.0f);
  // Copied as bytes because passing it as a float argument can turn a signalling NaN into a quiet
  // one on some processors, and sameBits would then compare against the wrong bits.
  std::memcpy(&game.one.rotation, &signallingNan, sizeof signallingNan);
  setSnapshot(game.two, 5.5, 1.0f, 2.0f, 3.0f, 4.0f);
  // Taken before the hook runs, because fakePlace overwrites verticalSpeed in game.one.
  const Player one = game.one;
  onPlaceCheckpoint(&game.layer);
  ASSERT_EQ(bot.checkpoints.size(), 1u);
  EXPECT_EQ(bot.checkpoints[0].frame, 23);
  // fakePlace writes -1234.0 into this field, so a zero here means the snapshot came first. -0.0
  // == 0.0 holds, which is why the sign is checked separately.
  EXPECT_EQ(bot.checkpoints[0].first.snapshotDouble, 0.0);
  EXPECT_TRUE(std::signbit(bot.checkpoints[0].first.snapshotDouble)) << "taken before the game changed it";

  // With both players cleared, the values found after the restart can only have come from the
  // checkpoint.
  game.one = Player{};
  game.two = Player{};
  bot.practiceMode = true;
  onRestartAttempt(&game.layer);
  EXPECT_TRUE(sameBits(game.one, one));
  EXPECT_EQ(game.two.verticalSpeed, 5.5);
  EXPECT_EQ(game.two.airTime, 4.0f);
  EXPECT_EQ(bot.checkpoints.size(), 1u) << "a restored checkpoint stays";
}

TEST_F(Checkpoints, DropRemovesTheNewestIfAny) {
  bot.checkpoints = {{{}, {}, 1}, {{}, {}, 2}};
  EXPECT_EQ(onDropCheckpoint(&game.layer), 18);
  EXPECT_EQ(bot.checkpoints.size(), 2u) << "no player known yet";
  bot.playerOne = &game.one;
  onDropCheckpoint(&game.layer);
  ASSERT_EQ(bot.checkpoints.size(), 1u);
  EXPECT_EQ(bot.checkpoints[0].frame, 1);
  onDropCheckpoint(&game.layer);
  // This second drop finds the list already empty: the bot removes nothing and the game is still
  // called.
  onDropCheckpoint(&game.layer);
  EXPECT_TRUE(bot.checkpoints.empty());
  // Four entries for four hook calls: the game's function runs even when no player is known and
  // when no checkpoint is left.
  EXPECT_EQ(game.calls, (Calls{"drop", "drop", "drop", "drop"}));
}

// One restart. The texts before and after are recordings in the form describeInputs gives, and
// heldOne and heldTwo are the buttons down when the restart comes.
struct RestartRow {
  const char* what;
  BotMode mode;
  bool practice;
  std::vector<int32_t> checkpointFrames;
  bool dropBefore;  // drop the newest checkpoint before the restart
  const char* before;
  bool heldOne, heldTwo;
  int32_t counterAfter;
  const char* after;
};
// In the second row the restart resumes at checkpoint 5: 5P1 and 7R1 are cut since they are not
// before frame 5, 0P1 3R1 stay, and the released buttons are stated as 5R1 5R2. In the third the
// drop removes checkpoint 5, so the cut is at 2 and player two's held button becomes 2P2.
const RestartRow restartRows[] = {
    {"outside practice everything goes", BotMode::Record, false, {5}, false, "0P1 3R1 9P2", true, false, 0, "0P1 0R2"},
    {"at a checkpoint the inputs before it stay",
     BotMode::Record,
     true,
     {5},
     false,
     "0P1 3R1 5P1 7R1",
     false,
     false,
     5,
     "0P1 3R1 5R1 5R2"},
    {"after a drop the checkpoint before it",
     BotMode::Record,
     true,
     {2, 5},
     true,
     "0P1 3R1 5P1",
     false,
     true,
     2,
     "0P1 2R1 2P2"},
    {"practice without checkpoints restarts at 0", BotMode::Record, true, {}, false, "4P1", false, false, 0, "0R1 0R2"},
    {"an empty recording gets nothing", BotMode::Record, false, {}, false, "", true, true, 0, ""},
    {"disabled: counter only", BotMode::Disabled, true, {5}, false, "0P1 7R1", true, true, 5, "0P1 7R1"},
};
using RestartCutsTheRecordingAndStatesTheHeldButtons = RowsOn<FakeGameTest, RestartRow>;

TEST_P(RestartCutsTheRecordingAndStatesTheHeldButtons, Row) {
  const RestartRow& row = GetParam();
  std::vector<Input> inputs;
  // Reads the row's text word by word. %n stores the characters consumed, so for "3R1" word moves
  // on by 3. The text must keep to this form: on a mismatch used stays 0 and the loop would not
  // advance.
  for (const char* word = row.before; *word;) {
    int frame = 0, player = 0, used = 0;
    char kind = 0;
    std::sscanf(word, "%d%c%d%n", &frame, &kind, &player, &used);
    inputs.push_back(makeInput(frame, kind == 'P', player == 1));
    word += used;
    while (*word == ' ') ++word;
  }
  useReplay(inputs);
  bot.mode = row.mode;
  bot.practiceMode = row.practice;
  bot.currentLayer = &game.layer;
  for (int32_t frame : row.checkpointFrames) bot.checkpoints.push_back({{}, {}, frame});
  // Has to be set before the drop below, since onDropCheckpoint leaves the list alone while no
  // player is known.
  bot.playerOne = &game.one;
  if (row.dropBefore) onDropCheckpoint(&game.layer);
  // held is indexed by playerFlag, so true is player one.
  bot.held[true] = row.heldOne;
  bot.held[false] = row.heldTwo;
  // No row expects 40, so the counter checked below must have been written by the restart.
  bot.frameCounter = 40;
  // fakeRestart moves player one here, so previousX can be 77 only if the bot reads the position
  // after the game's own restart.
  game.restartX = 77.0f;
  EXPECT_EQ(onRestartAttempt(&game.layer), 21);
  EXPECT_EQ(bot.frameCounter, row.counterAfter) << row.what;
  EXPECT_EQ(describeInputs(), row.after) << row.what;
  EXPECT_EQ(bot.previousX, 77.0f);
  EXPECT_EQ(bot.playerOne, &game.one);
}
INSTANTIATE_TEST_SUITE_P(Checkpoints, RestartCutsTheRecordingAndStatesTheHeldButtons, testing::ValuesIn(restartRows),
                         RowName());

TEST_F(Checkpoints, RestartInPlaybackSeeksToTheResumedFrame) {
  useReplay(
      {makeInput(0, true, true), makeInput(3, false, true), makeInput(5, true, false), makeInput(9, false, false)});
  bot.mode = BotMode::Playback;
  bot.practiceMode = true;
  bot.currentLayer = &game.layer;
  bot.playerOne = &game.one;
  bot.checkpoints.push_back({{}, {}, 5});
  // Past the last of the four inputs. The seek to frame 5 has to bring it back to 3: the inputs at
  // 0, 3 and 5 count as done and the one at 9 is still to come.
  bot.nextInput = 4;
  onRestartAttempt(&game.layer);
  EXPECT_EQ(bot.frameCounter, 5);
  EXPECT_EQ(bot.nextInput, 3u);
  // Only player two's press at 5 reaches the game, and only after the game's restart. Player one's
  // press and release at 0 and 3 cancel out and are not sent.
  EXPECT_EQ(game.calls, (Calls{"restart", "press 0 0"}));
}

struct PracticeSwitchRow {
  const char* what;
  BotMode mode;
  const char* after;  // the recording afterwards
  uint32_t nextInput;
};
// The switch resumes at 0, so a recording loses both inputs and gets the held states 0P1 0R2
// instead. In playback the press at 0 is played at once, which leaves nextInput at 1.
const PracticeSwitchRow practiceSwitchRows[] = {
    {"recording: the failed attempt is cut like at any restart", BotMode::Record, "0P1 0R2", 0},
    {"disabled: the replay is left as it was", BotMode::Disabled, "0P1 6R1", 0},
    {"playback: sought back so the frame-0 press is played again", BotMode::Playback, "0P1 6R1", 1},
};
// Each row with practice switched on and off.
class PracticeSwitchRestartsAtZeroAndForgetsCheckpoints
    : public FakeGameTest,
      public testing::WithParamInterface<std::tuple<bool, PracticeSwitchRow>> {};

TEST_P(PracticeSwitchRestartsAtZeroAndForgetsCheckpoints, Row) {
  const auto& [on, row] = GetParam();
  useReplay({makeInput(0, true, true), makeInput(6, false, true)});
  bot.mode = row.mode;
  // Starts from the opposite setting, so the switch is a real change in both directions.
  bot.practiceMode = !on;
  bot.currentLayer = &game.layer;
  bot.playerOne = &game.one;
  // A restart that still knew this checkpoint would resume at 4, so the counter 0 below shows it
  // was forgotten first.
  bot.checkpoints.push_back({{}, {}, 4});
  bot.held[true] = true;
  if (row.mode == BotMode::Playback) bot.held[true] = false;
  bot.frameCounter = 9;
  // Player one stands at 50 before the restart and at 0 after it, so previousX must not come from
  // the old position.
  game.one.xPosition = 50.0f;
  game.restartX = 0.0f;
  EXPECT_EQ(onSetPracticeMode(&game.layer, on), 16);
  EXPECT_EQ(bot.practiceMode, on);
  EXPECT_EQ(bot.frameCounter, 0);
  EXPECT_EQ(bot.previousX, 0.0f);
  EXPECT_TRUE(bot.checkpoints.empty());
  EXPECT_EQ(describeInputs(), row.after);
  EXPECT_EQ(bot.nextInput, row.nextInput);
  EXPECT_EQ(game.calls.at(0), "practice " + std::to_string(on)) << "the game's switch runs first";
  // fakePractice only logs, so this restart was started by the bot. Later calls are not compared,
  // because playback adds its press after these two.
  EXPECT_EQ(game.calls.at(1), "restart");
}
INSTANTIATE_TEST_SUITE_P(Checkpoints, PracticeSwitchRestartsAtZeroAndForgetsCheckpoints,
                         testing::Combine(testing::Bool(), testing::ValuesIn(practiceSwitchRows)),
                         [](const auto& info) {
                           // The same rows run under both settings, and the prefix keeps the test
                           // names unique, as GoogleTest requires.
                           return std::string(std::get<0>(info.param) ? "switched_on_" : "switched_off_") +
                                  rowTestName(std::get<1>(info.param).what);
                         });

// No current layer is set, so there is nothing to restart and the game's own switch is the only
// call.
TEST_F(Checkpoints, PracticeSwitchBeforeAnyLevelOnlyReachesTheGame) {
  EXPECT_EQ(onSetPracticeMode(&game.layer, true), 16);
  EXPECT_EQ(game.calls, Calls{"practice 1"});
  EXPECT_TRUE(bot.practiceMode);
}

TEST_F(Checkpoints, PlaybackForgetsCheckpointsEveryFrameSoAPracticeRestartRestoresNothing) {
  useReplay({makeInput(0, true, true, 0.0f), makeInput(0, false, true, 30.0f)}, true);
  bot.mode = BotMode::Playback;
  bot.levelActive = true;
  bot.practiceMode = true;
  // This step makes player one known. Without it onPlaceCheckpoint would keep nothing, and the
  // empty list below would prove nothing about the second step.
  onStepFrame(&game.layer, 0.01f);
  onPlaceCheckpoint(&game.layer);
  onStepFrame(&game.layer, 0.01f);
  EXPECT_TRUE(bot.checkpoints.empty());
  game.restartX = 30.0f;  // the game itself resumed at its checkpoint's x
  // Differs from the value at the time of the checkpoint, so a restore would show.
  game.one.verticalSpeed = 8.0;
  onRestartAttempt(&game.layer);
  EXPECT_EQ(bot.frameCounter, 0);
  EXPECT_EQ(game.one.verticalSpeed, 8.0) << "nothing restored";
  // Both inputs, at x 0 and 30, lie no further than the resumed x of 30, so the seek passes both.
  // The button ends up released, hence the lift as the last call.
  EXPECT_EQ(bot.nextInput, 2u) << "a position replay still seeks by x";
  EXPECT_EQ(game.calls.back(), "lift 0 1");
}

}  // namespace
