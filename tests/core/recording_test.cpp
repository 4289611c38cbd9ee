// Recording and the level's life: presses and releases, interruptions, entry, completion,
// leaving, and the frame counter of the frame step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/fixed_step.h"
#include "core/handlers.h"
#include "host/engine_native.h"
#include "host/game_functions.h"
#include "overlay/hot_keys.h"
#include "tests/core/fake_game.h"
#include "tests/support/named_rows.h"

namespace {

using Recording = FakeGameTest;

// One user press or release in a given mode. held[true] starts as the opposite of the action, so a
// handler that updates the flag can be told from one that leaves it alone.
struct PressAndLiftRow {
  const char* what;
  BotMode mode;
  bool ignoreUserInput;
  bool press;
  const char* recorded;  // describeInputs() afterwards
  const char* gameCall;  // what reached the game, "" for nothing
  bool heldAfter;        // held[true], starting from !press
  int result;
};
// The results 12 and 13 are what the fake game returns for a press and a release, passed back by
// the handler. A swallowed input returns 1 without a game call. Only the recording rows change the
// held flag.
const PressAndLiftRow pressAndLiftRows[] = {
    {"disabled: a press reaches the game, nothing is recorded", BotMode::Disabled, true, true, "", "press 0 1", false,
     12},
    {"recording: a press is recorded and reaches the game", BotMode::Record, true, true, "0P1", "press 0 1", true, 12},
    {"recording: a release is recorded and reaches the game", BotMode::Record, true, false, "0R1", "lift 0 1", false,
     13},
    {"playback ignoring the player: a press is swallowed", BotMode::Playback, true, true, "", "", false, 1},
    {"playback ignoring the player: a release is swallowed", BotMode::Playback, true, false, "", "", true, 1},
    {"playback taking the player's input: a press reaches the game, held unchanged", BotMode::Playback, false, true, "",
     "press 0 1", false, 12},
    {"playback taking the player's input: a release reaches the game, held unchanged", BotMode::Playback, false, false,
     "", "lift 0 1", true, 13},
};
using PressAndLiftByMode = RowsOn<FakeGameTest, PressAndLiftRow>;

TEST_P(PressAndLiftByMode, Row) {
  const PressAndLiftRow& row = GetParam();
  useReplay();
  bot.mode = row.mode;
  bot.ignoreUserInput = row.ignoreUserInput;
  bot.held[true] = !row.press;
  // Button 5 goes in, but the expected game calls name button 0, so the handler's button argument
  // does not reach the call log.
  const int result = row.press ? onPressButton(&game.layer, 5, true) : onLiftButton(&game.layer, 5, true);
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(describeInputs(), row.recorded);
  EXPECT_EQ(game.calls, row.gameCall[0] ? std::vector<std::string>{row.gameCall} : std::vector<std::string>{});
  EXPECT_EQ(bot.held[true], row.heldAfter);
}
INSTANTIATE_TEST_SUITE_P(Recording, PressAndLiftByMode, testing::ValuesIn(pressAndLiftRows), RowName());

// Recording does not filter by held state, unlike applyInput on playback: the repeated press and
// the unmatched release are both written down. In the expected text 0P1 reads as frame 0, press,
// player one, and 9R2 as frame 9, release, player two. Inputs of one frame keep the order in which
// they came.
TEST_F(Recording, EveryPressAndReleaseIsRecordedAtTheCounterWhateverTheHeldState) {
  useReplay();
  bot.mode = BotMode::Record;
  onPressButton(&game.layer, 0, true);  // before player one has moved: frame 0
  onPressButton(&game.layer, 0, true);  // a second press while held
  onLiftButton(&game.layer, 0, false);  // a release of a button not held
  bot.frameCounter = 9;
  onPressButton(&game.layer, 0, false);
  onLiftButton(&game.layer, 0, false);  // same frame, player one did not move in between
  EXPECT_EQ(describeInputs(), "0P1 0P1 0R2 9P2 9R2");
}

// One interruption at frame 4. heldOne and heldTwo fill held[true] and held[false], and the two
// last fields are the same flags afterwards.
struct InterruptRow {
  const char* what;
  BotMode mode;
  bool levelActive;
  bool heldOne, heldTwo;
  const char* recorded;
  bool heldAfterOne, heldAfterTwo;
};
// Releases are written only when recording inside an active level. Playback clears the flags
// without writing anything, while a disabled bot, or a recording outside a level, leaves them as
// they were.
const InterruptRow interruptRows[] = {
    {"recording, both held: both released, player one first", BotMode::Record, true, true, true, "4R1 4R2", false,
     false},
    {"recording, player two held: only player two released", BotMode::Record, true, false, true, "4R2", false, false},
    {"recording, nothing held: nothing recorded", BotMode::Record, true, false, false, "", false, false},
    {"recording outside a level: nothing recorded, held kept", BotMode::Record, false, true, true, "", true, true},
    {"playback: nothing recorded, the bot's view follows the game", BotMode::Playback, true, true, true, "", false,
     false},
    {"disabled: nothing recorded, held kept", BotMode::Disabled, true, true, false, "", true, false},
};
using InterruptClosesHeldButtonsPlayerOneFirst = RowsOn<FakeGameTest, InterruptRow>;

TEST_P(InterruptClosesHeldButtonsPlayerOneFirst, Row) {
  const InterruptRow& row = GetParam();
  useReplay();
  bot.mode = row.mode;
  bot.levelActive = row.levelActive;
  bot.held[true] = row.heldOne;
  bot.held[false] = row.heldTwo;
  bot.frameCounter = 4;
  // The argument 77 must arrive at the game unchanged and the game's result 20 must come back.
  EXPECT_EQ(onInterruptButtons(&game.layer, 77), 20);
  EXPECT_EQ(describeInputs(), row.recorded);
  // The interruption is the only game call. The releases are added to the replay alone and are not
  // sent to the game as lifts.
  EXPECT_EQ(game.calls, std::vector<std::string>{"interrupt 77"});
  EXPECT_EQ(bot.held[true], row.heldAfterOne);
  EXPECT_EQ(bot.held[false], row.heldAfterTwo);
}
INSTANTIATE_TEST_SUITE_P(Recording, InterruptClosesHeldButtonsPlayerOneFirst, testing::ValuesIn(interruptRows),
                         RowName());

// The user never lifts the button here. The interruption at frame 12 supplies the release, so the
// replay does not keep a press without an end.
TEST_F(Recording, PressHeldThroughAnInterruptionIsClosedAtItsFrame) {
  useReplay();
  bot.mode = BotMode::Record;
  bot.levelActive = true;
  onPressButton(&game.layer, 0, true);
  bot.frameCounter = 12;
  onInterruptButtons(&game.layer, 0);
  EXPECT_EQ(describeInputs(), "0P1 12R1");
}

// What level entry must leave behind in each mode. intervalSets counts the bot's changes to the
// engine's frame interval, not the one the game makes in the set-up.
struct LevelEntryRow {
  const char* what;
  BotMode mode;
  const char* replayName;  // the current Replay's name afterwards
  size_t inputs;           // and its number of inputs
  int intervalSets;        // setAnimationInterval calls
};
const LevelEntryRow levelEntryRows[] = {
    {"disabled: the loaded replay stays, the frame rate is left alone", BotMode::Disabled, "Loaded", 1, 0},
    {"recording: replaced by an empty replay named after the level", BotMode::Record, "Fake", 0, 0},
    {"playback: the loaded replay stays and sets the frame rate", BotMode::Playback, "Loaded", 1, 1},
};
using LevelEntryByMode = RowsOn<FakeGameTest, LevelEntryRow>;

// Every piece of state that entry resets is first given a leftover value, so a missing reset fails
// the test. The loaded replay is a position replay at half speed, which lets the recording row
// tell a new replay from a reused one.
TEST_P(LevelEntryByMode, Row) {
  const LevelEntryRow& row = GetParam();
  Replay& loaded = useReplay({makeInput(3, true, true)}, true);
  loaded.name = "Loaded";
  loaded.speed = 0.5f;
  gameSetsInterval(1.0 / 50.0);
  bot.mode = row.mode;
  bot.practiceMode = true;
  bot.held[0] = bot.held[1] = true;
  bot.frameCounter = 30;
  bot.previousX = 8.0f;
  bot.nextInput = 1;
  EXPECT_EQ(onOpenLevel(&game.layer, &game.info), 11);
  EXPECT_TRUE(bot.levelActive);
  EXPECT_FALSE(bot.practiceMode);
  EXPECT_FALSE(bot.held[0] || bot.held[1]);
  EXPECT_EQ(bot.currentLayer, &game.layer);
  EXPECT_EQ(bot.currentLevel, &game.info);
  // The level's own interval is remembered in every mode, before playback puts its own in place,
  // so that finishing or leaving can put it back.
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 50.0);
  EXPECT_EQ(bot.frameCounter, 0);
  EXPECT_EQ(bot.previousX, 0.0f);
  EXPECT_EQ(bot.currentReplay->name, row.replayName);
  EXPECT_EQ(bot.currentReplay->inputs.size(), row.inputs);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, row.intervalSets);
  if (row.mode == BotMode::Record) {
    // The replay stores the interval as a float. The cast rounds 1.0 / 50.0 the same way; compared
    // as a double it would not be equal.
    EXPECT_EQ(bot.currentReplay->frameInterval, static_cast<float>(1.0 / 50.0));
    EXPECT_EQ(bot.currentReplay->speed, 1.0f);
    EXPECT_FALSE(bot.currentReplay->positionMode);
  }
  if (row.mode == BotMode::Playback) {
    EXPECT_EQ(bot.nextInput, 0u);
    // The product is formed in float and only then widened, as the exact comparison needs. Speed
    // 0.5 with a step of 1/60 second gives an interval of about 0.00833 seconds.
    EXPECT_EQ(nativeEngine.applicationInterval, static_cast<double>(0.5f * static_cast<float>(1.0 / 60.0)));
  }
  EXPECT_EQ(game.calls, std::vector<std::string>{"open"});
}
INSTANTIATE_TEST_SUITE_P(Recording, LevelEntryByMode, testing::ValuesIn(levelEntryRows), RowName());

// saved tells whether a replay file must exist after the level is completed.
struct CompletionRow {
  const char* what;
  BotMode mode;
  bool positionMode;
  bool saved;
};
// Playback saves only a position replay. Playing one stamps frames onto its inputs in the frame
// step, so completion has frames to keep; a frame replay gains nothing from being played.
const CompletionRow completionRows[] = {
    {"a recording is saved", BotMode::Record, false, true},
    {"a played frame replay is not saved", BotMode::Playback, false, false},
    {"a played position replay is saved, kept as frames", BotMode::Playback, true, true},
    {"disabled: nothing is saved", BotMode::Disabled, false, false},
};
using CompletionSavesARecordingAndDisables = RowsOn<FakeGameTest, CompletionRow>;

// Completion ends the run but not the level: the mode becomes Disabled and the practice flag, held
// flags, index and checkpoints are cleared, while levelActive stays true. Clearing levelActive is
// left to onStopLevel and onLeaveLevel.
TEST_P(CompletionSavesARecordingAndDisables, Row) {
  const CompletionRow& row = GetParam();
  useReplay({makeInput(0, true, true)}, row.positionMode).name = "Done";
  bot.mode = row.mode;
  bot.levelActive = true;
  bot.practiceMode = true;
  bot.nextInput = 1;
  bot.held[0] = bot.held[1] = true;
  bot.intervalToRestore = 1.0 / 30.0;
  // An empty checkpoint is enough, as only the clearing of the list is checked.
  bot.checkpoints.push_back({});
  EXPECT_EQ(onFinishLevel(&game.layer), 15);
  EXPECT_EQ(std::filesystem::exists("replays/Done.qfr"), row.saved);
  EXPECT_EQ(bot.mode, BotMode::Disabled);
  EXPECT_TRUE(bot.levelActive);
  EXPECT_FALSE(bot.practiceMode);
  EXPECT_EQ(bot.nextInput, 0u);
  EXPECT_FALSE(bot.held[0] || bot.held[1]);
  EXPECT_TRUE(bot.checkpoints.empty());
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 30.0);
  // Completion also sets the engine's delta time to the restored interval, as a float. Leaving
  // restores the interval but does not touch the delta time.
  EXPECT_EQ(nativeEngine.deltaTime, static_cast<float>(1.0 / 30.0));
  EXPECT_EQ(game.calls, std::vector<std::string>{"finish"});
}
INSTANTIATE_TEST_SUITE_P(Recording, CompletionSavesARecordingAndDisables, testing::ValuesIn(completionRows), RowName());

// The mode on each side of onLeaveLevel.
struct LeavingRow {
  const char* what;
  BotMode before;
  BotMode after;
};
const LeavingRow leavingRows[] = {
    {"a recording is disabled, not saved", BotMode::Record, BotMode::Disabled},
    {"a playback stays on", BotMode::Playback, BotMode::Playback},
    {"disabled stays disabled", BotMode::Disabled, BotMode::Disabled},
};
using LeavingDisablesOnlyARecording = RowsOn<FakeGameTest, LeavingRow>;

// A recording that is left early writes no file, but its input stays in the current replay in
// memory. Playback keeps its mode, so entering a level again plays the replay again.
TEST_P(LeavingDisablesOnlyARecording, Row) {
  const LeavingRow& row = GetParam();
  useReplay({makeInput(0, true, true)}).name = "Left";
  bot.mode = row.before;
  bot.levelActive = true;
  bot.intervalToRestore = 1.0 / 30.0;
  EXPECT_EQ(onLeaveLevel(&game.layer), 19);
  EXPECT_EQ(bot.mode, row.after);
  EXPECT_FALSE(bot.levelActive);
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 30.0);
  // This differs from completion, which does set the delta time.
  EXPECT_EQ(nativeEngine.setDeltaTimeCalls, 0);
  EXPECT_FALSE(std::filesystem::exists("replays/Left.qfr"));
  EXPECT_EQ(bot.currentReplay->inputs.size(), 1u);
  EXPECT_EQ(game.calls, std::vector<std::string>{"leave"});
}
INSTANTIATE_TEST_SUITE_P(Recording, LeavingDisablesOnlyARecording, testing::ValuesIn(leavingRows), RowName());

// Stopping clears levelActive and hands back the game's own result, 14.
TEST_F(Recording, StopEndsTheLevelAndPassesTheCallOn) {
  bot.levelActive = true;
  EXPECT_EQ(onStopLevel(&game.layer), 14);
  EXPECT_FALSE(bot.levelActive);
  EXPECT_EQ(game.calls, std::vector<std::string>{"stop"});
}

const float nan = std::nanf("");
// previousX is the x the bot remembers from the step before, startX is where the player stands
// now, and move is what the fake game adds during the step. counted is the frame counter
// afterwards, starting from 0.
struct FrameCounterRow {
  const char* what;
  float previousX;
  float startX;
  float move;
  int counted;
};
// The x after the step is compared with the remembered x, not with the x just before the step. In
// the last row the player stays at 3 while 2 is remembered, so the step counts. NaN differs from
// everything, itself included, so a step that ends in NaN always counts.
const FrameCounterRow frameCounterRows[] = {
    {"moved", 0.0f, 0.0f, 1.0f, 1},       {"stood still", 3.0f, 3.0f, 0.0f, 0},
    {"x became NaN", 3.0f, 3.0f, nan, 1}, {"previous x NaN", nan, 3.0f, 0.0f, 1},
    {"NaN stays NaN", nan, nan, 0.0f, 1}, {"still but differs from the previous step's x", 2.0f, 3.0f, 0.0f, 1},
};
using FrameCounterCountsStepsThatMovedPlayerOne = RowsOn<FakeGameTest, FrameCounterRow>;

TEST_P(FrameCounterCountsStepsThatMovedPlayerOne, Row) {
  const FrameCounterRow& row = GetParam();
  bot.previousX = row.previousX;
  game.one.xPosition = row.startX;
  game.move = row.move;
  onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(bot.frameCounter, row.counted) << row.what;
  EXPECT_EQ(bot.playerOne, &game.one);
  // The bytes are compared because NaN is not equal to itself; the NaN rows would fail an ordinary
  // comparison even with the right value stored.
  EXPECT_EQ(std::memcmp(&bot.previousX, &game.one.xPosition, sizeof(float)), 0) << row.what;
}
INSTANTIATE_TEST_SUITE_P(Recording, FrameCounterCountsStepsThatMovedPlayerOne, testing::ValuesIn(frameCounterRows),
                         RowName());

// One frame with the given gate settings; stepped tells whether the game's step must run.
struct FrameAdvanceRow {
  const char* what;
  bool frameAdvance;
  bool stepRequested;
  bool stepped;
};
const FrameAdvanceRow frameAdvanceRows[] = {
    {"running: every frame steps", false, false, true},
    {"running: a step request is simply forgotten", false, true, true},
    {"frame advance without a request: held", true, false, false},
    {"frame advance with a request: one step", true, true, true},
};
using FrameAdvanceGate = RowsOn<FakeGameTest, FrameAdvanceRow>;

// The request is used up in every row, even when frame advance is off. A request made while the
// game is running therefore cannot cause a step later, once frame advance is switched on.
TEST_P(FrameAdvanceGate, Row) {
  const FrameAdvanceRow& row = GetParam();
  bot.frameAdvance = row.frameAdvance;
  bot.stepRequested = row.stepRequested;
  onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(game.steps.size(), row.stepped ? 1u : 0u);
  EXPECT_EQ(bot.frameCounter, row.stepped ? 1 : 0);
  EXPECT_FALSE(bot.stepRequested);
  EXPECT_TRUE(bot.frameAdvance == row.frameAdvance);
}
INSTANTIATE_TEST_SUITE_P(Recording, FrameAdvanceGate, testing::ValuesIn(frameAdvanceRows), RowName());

// A held frame does not move the counter, so the press and the release around it are both recorded
// at frame 0. stepRequested is a flag and not a count: three key presses set it to the same value,
// the next frame uses it up, and the frame after that is held again.
TEST_F(Recording, HeldFramesShareOneFrameAndOneRequestStepsOnce) {
  useReplay();
  bot.mode = BotMode::Record;
  bot.frameAdvance = true;
  onStepFrame(&game.layer, 0.01f);
  onPressButton(&game.layer, 0, true);
  onStepFrame(&game.layer, 0.01f);
  onLiftButton(&game.layer, 0, true);
  for (int press = 0; press < 3; ++press) {  // three presses of C between two frames: one step
    keyboardDispatchHook(nullptr, 67, true);
    keyboardDispatchHook(nullptr, 67, false);
  }
  onStepFrame(&game.layer, 0.01f);
  onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(describeInputs(), "0P1 0R1");
  EXPECT_EQ(game.steps.size(), 1u);
  EXPECT_EQ(bot.frameCounter, 1);
}

// With no player there is no x to compare, so the step is passed on and the counter stays at 0.
TEST_F(Recording, StepWithoutAPlayerOnlyCallsTheGame) {
  game.layer.playerOne = nullptr;
  onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(game.steps.size(), 1u);
  EXPECT_EQ(bot.frameCounter, 0);
}

// A build of the game where no hook could be placed: every handler still runs its own work and
// skips the game's call instead of calling through an empty trampoline.
struct ModeRow {
  const char* what;
  BotMode mode;
};
// These two modes are the ones in which the handlers have work of their own besides the game's
// call.
const ModeRow recordingAndPlayback[] = {{"recording", BotMode::Record}, {"playback", BotMode::Playback}};
using EmptyTrampolinesAreSkipped = RowsOn<FakeGameTest, ModeRow>;

// The handlers run in the order of a level's life. Those that would return the game's result
// return 0 here. Leaving already disables a recording, but playback survives it, so completion
// comes last and brings both rows to Disabled.
TEST_P(EmptyTrampolinesAreSkipped, Row) {
  const BotMode mode = GetParam().mode;
  gameOpenLevel.real = nullptr;
  gamePressButton.real = gameLiftButton.real = nullptr;
  gameStopLevel.real = nullptr;
  gameStepFrame.real = nullptr;
  gameFinishLevel.real = gamePlaceCheckpoint.real = gameDropCheckpoint.real = gameLeaveLevel.real =
      gameRestartAttempt.real = nullptr;
  gameSetPracticeMode.real = nullptr;
  gameInterruptButtons.real = nullptr;
  gameSchedulerUpdate.real = nullptr;
  // Both inputs are at frame 0, so in playback the first step finds them due and the press must
  // cope with the missing game function too. When recording, level entry replaces this replay with
  // an empty one.
  useReplay({makeInput(0, true, true), makeInput(0, false, false)});
  bot.mode = mode;
  // With user input ignored, playback would swallow the press and return 1 before getting to the
  // game's call. Letting it through makes the press and release handlers meet the empty trampoline
  // in both modes.
  bot.ignoreUserInput = false;
  EXPECT_EQ(onOpenLevel(&game.layer, &game.info), 0);
  EXPECT_EQ(onPressButton(&game.layer, 0, true), 0);
  EXPECT_EQ(onLiftButton(&game.layer, 0, false), 0);
  onSchedulerUpdate(&game.layer, 0.01f);
  onStepFrame(&game.layer, 0.01f);
  EXPECT_EQ(onPlaceCheckpoint(&game.layer), 0);
  EXPECT_EQ(onDropCheckpoint(&game.layer), 0);
  EXPECT_EQ(onSetPracticeMode(&game.layer, true), 0);
  EXPECT_EQ(onRestartAttempt(&game.layer), 0);
  EXPECT_EQ(onInterruptButtons(&game.layer, 0), 0);
  EXPECT_EQ(onStopLevel(&game.layer), 0);
  EXPECT_EQ(onLeaveLevel(&game.layer), 0);
  EXPECT_EQ(onFinishLevel(&game.layer), 0);
  EXPECT_TRUE(game.calls.empty());
  EXPECT_EQ(bot.mode, BotMode::Disabled);
}
INSTANTIATE_TEST_SUITE_P(Recording, EmptyTrampolinesAreSkipped, testing::ValuesIn(recordingAndPlayback), RowName());

}  // namespace
