// Playback: the bot's own presses and releases from the current Replay, by frame or by x.
#include <gtest/gtest.h>

#include <cmath>

#include "core/handlers.h"
#include "core/playback.h"
#include "tests/core/fake_game.h"
#include "tests/support/named_rows.h"

namespace {

using Playback = FakeGameTest;
using Calls = std::vector<std::string>;

// One applyInput case: held is the bot's flag for the player before the call and heldAfter the
// flag it must leave. An empty call means the input must not reach the game at all.
struct ApplyInputRow {
  const char* what;
  bool held;
  bool pressed;
  const char* call;
  bool heldAfter;
};
const ApplyInputRow applyInputRows[] = {
    {"a press while released is played", false, true, "press 0 0", true},
    {"a press while held is skipped", true, true, "", true},
    {"a release while held is played", true, false, "lift 0 0", false},
    {"a release while released is skipped", false, false, "", false},
};
using ApplyInputActsOnlyWhereTheBotsViewDiffers = RowsOn<FakeGameTest, ApplyInputRow>;

// The input is for player two, whose flag is bot.held[false]; held is indexed by the player flag,
// true for player one. applyInput compares the input with that flag, forwards it when they differ
// and then updates the flag. A second press in a row therefore changes nothing.
TEST_P(ApplyInputActsOnlyWhereTheBotsViewDiffers, Row) {
  const ApplyInputRow& row = GetParam();
  bot.held[false] = row.held;
  applyInput(&game.layer, makeInput(0, row.pressed, false));
  // The empty string has to become an empty list, since Calls{""} would hold one empty entry and
  // never equal an empty call log.
  EXPECT_EQ(game.calls, row.call[0] ? Calls{row.call} : Calls{});
  EXPECT_EQ(bot.held[false], row.heldAfter);
  EXPECT_FALSE(bot.held[true]);
}
INSTANTIATE_TEST_SUITE_P(Playback, ApplyInputActsOnlyWhereTheBotsViewDiffers, testing::ValuesIn(applyInputRows),
                         RowName());

// One playDueInputs case with the frame counter fixed at 4. nextInput is the index of the first
// input not yet dealt with, and nextAfter is where that index must stand after the call.
struct DueInputsRow {
  const char* what;
  std::vector<Input> inputs;
  uint32_t nextInput;
  Calls calls;
  uint32_t nextAfter;
};
// Inputs are matched by equal frame, not by frame up to now. In the first row the two inputs at
// frame 4 play and the index goes from 0 to 2, where frame 5 stops it. In the second row the input
// at frame 2 is not equal to 4, so the index stays at 0 and the input at frame 4 behind it is not
// reached.
const DueInputsRow dueInputsRows[] = {
    {"press then release at one frame",
     {makeInput(4, true, true), makeInput(4, false, true), makeInput(5, true, true)},
     0,
     {"press 0 1", "lift 0 1"},
     2},
    {"an earlier frame halts playback", {makeInput(2, true, true), makeInput(4, true, false)}, 0, {}, 0},
    {"a later frame waits", {makeInput(9, true, true)}, 0, {}, 0},
    {"past the end nothing is read", {makeInput(4, true, true)}, 1, {}, 1},
    {"both players at one frame",
     {makeInput(4, true, false), makeInput(4, true, true)},
     0,
     {"press 0 0", "press 0 1"},
     2},
};
using DueInputsPlayInListOrderAndStopAtTheFirstOtherTime = RowsOn<FakeGameTest, DueInputsRow>;

// The release in the first row gets through only because the press before it has set the held flag
// within the same call.
TEST_P(DueInputsPlayInListOrderAndStopAtTheFirstOtherTime, Row) {
  const DueInputsRow& row = GetParam();
  useReplay(row.inputs);
  bot.frameCounter = 4;
  bot.nextInput = row.nextInput;
  playDueInputs(&game.layer, true);
  EXPECT_EQ(game.calls, row.calls) << row.what;
  EXPECT_EQ(bot.nextInput, row.nextAfter) << row.what;
}
INSTANTIATE_TEST_SUITE_P(Playback, DueInputsPlayInListOrderAndStopAtTheFirstOtherTime, testing::ValuesIn(dueInputsRows),
                         RowName());

// The flag is handed to playDueInputs and tells whether the call comes from the frame step.
struct StampRow {
  const char* what;
  bool stamp;
};
const StampRow stampRows[] = {
    {"in the frame step: the frame is stamped", true},
    {"outside the frame step: no stamp", false},
};
using PositionModeMatchesXExactlyAndStampsTheFrameInTheStepOnly = RowsOn<FakeGameTest, StampRow>;

// In position mode an input is due when its x equals player one's x exactly. At 12.5 the first
// input plays and the second, at 12.5001, waits, so the index ends at 1. With stamping on, the
// played input's frame changes from 0 to the counter's 31; the waiting input keeps frame 0 either
// way.
TEST_P(PositionModeMatchesXExactlyAndStampsTheFrameInTheStepOnly, Row) {
  const bool stamp = GetParam().stamp;
  useReplay({makeInput(0, true, true, 12.5f), makeInput(0, false, true, 12.5001f)}, true);
  bot.playerOne = &game.one;
  game.one.xPosition = 12.5f;
  bot.frameCounter = 31;
  playDueInputs(&game.layer, stamp);
  EXPECT_EQ(game.calls, Calls{"press 0 1"});
  EXPECT_EQ(bot.currentReplay->inputs[0].frame, stamp ? 31 : 0);
  EXPECT_EQ(bot.currentReplay->inputs[1].frame, 0);
  EXPECT_EQ(bot.nextInput, 1u);
}
INSTANTIATE_TEST_SUITE_P(Playback, PositionModeMatchesXExactlyAndStampsTheFrameInTheStepOnly,
                         testing::ValuesIn(stampRows), RowName());

const float nan = std::nanf("");
struct SeekRow {
  const char* what;
  std::vector<float> times;  // x positions of presses of player one, alternating with releases
  float now;                 // player one's x
  uint32_t nextAfter;
  Calls calls;
};
// In the first row 1 and 2 lie before 5 and are skipped. The press at 5 is due but already held,
// so it makes no call; the release at 5 is played, and 8 waits at index 4. NaN is neither less
// than nor equal to a number, so it stops the skipping and is never due.
const SeekRow seekRows[] = {
    {"skips to the present and plays it", {1, 2, 5, 5, 8}, 5, 4, {"lift 0 1"}},
    {"nothing due: waits at the next", {1, 2, 7}, 5, 2, {}},
    {"everything before: at the end", {1, 2}, 5, 2, {}},
    {"a NaN input ends the skipping", {1, nan, 2}, 5, 1, {}},
    {"a NaN present skips nothing", {1, 2}, nan, 0, {}},
    {"empty replay", {}, 5, 0, {}},
};
using SeekSkipsEarlierInputsAndPlaysThoseDueNow = RowsOn<FakeGameTest, SeekRow>;

TEST_P(SeekSkipsEarlierInputsAndPlaysThoseDueNow, Row) {
  const SeekRow& row = GetParam();
  std::vector<Input> inputs;
  for (size_t i = 0; i < row.times.size(); ++i) inputs.push_back(makeInput(0, i % 2 == 0, true, row.times[i]));
  useReplay(inputs, true);
  bot.currentLayer = &game.layer;
  bot.playerOne = &game.one;
  game.one.xPosition = row.now;
  bot.held[true] = true;  // a press at the present is already held; a release is played
  // A leftover index from earlier play. Rows that expect 0, 1 or 2 show that the seek searches
  // from the start of the list instead of going on from here.
  bot.nextInput = 3;
  seekPlayback();
  EXPECT_EQ(bot.nextInput, row.nextAfter) << row.what;
  EXPECT_EQ(game.calls, row.calls) << row.what;
}
INSTANTIATE_TEST_SUITE_P(Playback, SeekSkipsEarlierInputsAndPlaysThoseDueNow, testing::ValuesIn(seekRows), RowName());

// Since only an equal frame plays an input, one passed-over input blocks all that follow it. The
// game still steps, six steps taking the counter from 2 to 8, while the index stays at 0. A
// restart resets the counter and seeks again, which frees the playback.
TEST_F(Playback, AMissedInputHaltsUntilARestartSeeksPastIt) {
  useReplay({makeInput(1, true, true), makeInput(3, false, true), makeInput(6, true, true)});
  bot.mode = BotMode::Playback;
  bot.levelActive = true;
  bot.frameCounter = 2;  // playback taken up in the middle: frame 1 is never met again
  for (int i = 0; i < 6; ++i) onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(bot.nextInput, 0u);
  EXPECT_EQ(bot.frameCounter, 8);

  game.restartX = 0.0f;  // a restart with no checkpoint: frame 0, the inputs from 0 on are due
  onRestartAttempt(&game.layer);
  EXPECT_EQ(bot.nextInput, 0u);
  onStepFrame(&game.layer, 0.01f);  // frame 0: nothing due; the step reaches frame 1
  EXPECT_EQ(bot.nextInput, 0u);
  onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(bot.nextInput, 1u);
  EXPECT_EQ(game.calls.back(), "step");
  // The press comes directly before the step, so the game has the input when it computes the move
  // out of frame 1.
  EXPECT_EQ(game.calls[game.calls.size() - 2], "press 0 1");
}

// Level entry itself plays nothing: the inputs of frame 0 wait for the first frame step and go out
// ahead of the game's own step. A restart instead plays them inside onRestartAttempt, right after
// the game's restart call.
TEST_F(Playback, FrameZeroInputsPlayBeforeTheFirstStepAndAtOnceAfterARestart) {
  useReplay({makeInput(0, true, true), makeInput(0, true, false), makeInput(2, false, true)});
  bot.mode = BotMode::Playback;
  onOpenLevel(&game.layer, &game.info);
  onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(game.calls, (Calls{"open", "press 0 1", "press 0 0", "step"}));

  game.calls.clear();
  // applyInput skips a press that is already held, so both flags are cleared for the presses to
  // show up in the log again.
  bot.held[0] = bot.held[1] = false;
  onRestartAttempt(&game.layer);
  EXPECT_EQ(game.calls, (Calls{"restart", "press 0 1", "press 0 0"}));
  EXPECT_EQ(bot.nextInput, 2u);
}

// The user's press reaches the game but is not noted in bot.held. The recorded release at frame 1
// then finds the button not held from the bot's side and makes no call, yet it counts as dealt
// with and the index moves on to 1.
TEST_F(Playback, UserInputLetThroughLeavesHeldSoARecordedReleaseIsSkipped) {
  useReplay({makeInput(1, false, true)});
  bot.mode = BotMode::Playback;
  bot.ignoreUserInput = false;
  bot.levelActive = true;
  bot.frameCounter = 1;
  onPressButton(&game.layer, 3, true);
  EXPECT_FALSE(bot.held[true]);
  onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(game.calls, (Calls{"press 0 1", "step"}));
  EXPECT_EQ(bot.nextInput, 1u);
}

// Running out of inputs does not end playback mode. The second step runs with the index past the
// end, and the user's release afterwards still returns 1 without reaching the game.
TEST_F(Playback, AfterTheLastInputUserPressesStayBlocked) {
  useReplay({makeInput(0, true, true)});
  bot.mode = BotMode::Playback;
  bot.levelActive = true;
  onStepFrame(&game.layer, 0.01f);
  onStepFrame(&game.layer, 0.01f);
  game.calls.clear();
  EXPECT_EQ(onLiftButton(&game.layer, 0, true), 1);
  EXPECT_TRUE(game.calls.empty());
  EXPECT_EQ(bot.mode, BotMode::Playback);
}

}  // namespace
