// The fixed time step: when it replaces the engine's and the level's step, and the engine's
// frame interval taken at level entry and put back at its end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/fixed_step.h"
#include "core/handlers.h"
#include "host/engine_native.h"
#include "tests/core/fake_game.h"
#include "tests/support/named_rows.h"

namespace {

using FixedStep = FakeGameTest;

// The state stepLocked reads, and its answer. With replay false no replay is made current and
// speed is not used.
struct StepLockedRow {
  const char* what;
  BotMode mode;
  bool levelActive;
  bool inaccurate;
  bool replay;
  float speed;
  bool locked;
};
const float inf = std::numeric_limits<float>::infinity();
const StepLockedRow stepLockedRows[] = {
    {"disabled never", BotMode::Disabled, true, false, true, 1.0f, false},
    {"record", BotMode::Record, true, false, true, 1.0f, true},
    {"record, inaccurate does not matter", BotMode::Record, true, true, true, 1.0f, true},
    {"playback", BotMode::Playback, true, false, true, 1.0f, true},
    {"inaccurate playback", BotMode::Playback, true, true, true, 1.0f, false},
    {"no level", BotMode::Record, false, false, true, 1.0f, false},
    {"no replay", BotMode::Record, true, false, false, 1.0f, false},
    {"a zero step is never imposed", BotMode::Record, true, false, true, 0.0f, false},
    {"nor a negative one", BotMode::Playback, true, false, true, -2.0f, false},
    {"nor an infinite one", BotMode::Playback, true, false, true, inf, false},
    {"nor NaN", BotMode::Playback, true, false, true, std::nanf(""), false},
};
using StepLockedByModeLevelAndReplay = RowsOn<FakeGameTest, StepLockedRow>;

TEST_P(StepLockedByModeLevelAndReplay, Row) {
  const StepLockedRow& row = GetParam();
  // useReplay sets frameInterval to 1/60, so the step is zero, negative, infinite or NaN exactly
  // when the speed is.
  if (row.replay) useReplay().speed = row.speed;
  bot.mode = row.mode;
  bot.levelActive = row.levelActive;
  bot.inaccuratePlayback = row.inaccurate;
  EXPECT_EQ(stepLocked(), row.locked) << row.what;
}
INSTANTIATE_TEST_SUITE_P(FixedStep, StepLockedByModeLevelAndReplay, testing::ValuesIn(stepLockedRows), RowName());

TEST_F(FixedStep, FixedStepIsTheSinglePrecisionProduct) {
  EXPECT_EQ(fixedStep(), 0.0f) << "no replay";
  Replay& replay = useReplay();
  replay.speed = 0.5f;
  replay.frameInterval = static_cast<float>(1.0 / 60.0);
  // volatile makes the product a stored float, dropping any extra precision a register might keep,
  // so the comparison is with the single-precision result.
  volatile float product = 0.5f * static_cast<float>(1.0 / 60.0);
  EXPECT_EQ(fixedStep(), product);
  // Exact despite the rounding of 1/60: multiplying by 0.5 only lowers the exponent, and 1/120
  // rounds to the same digits.
  EXPECT_EQ(fixedStep(), 1.0f / 120.0f);

  bot.mode = BotMode::Playback;
  onOpenLevel(&game.layer, &game.info);
  // The engine's interval is a double, but it has to be the float step widened. 1.0 / 120.0 worked
  // out in double would differ in the low bits.
  EXPECT_EQ(nativeEngine.applicationInterval, static_cast<double>(1.0f / 120.0f));
  // The two measured steps, 0.5 here and 0.25 below, differ from each other and from 1/120, so
  // either one slipping through would show in game.steps.
  onSchedulerUpdate(&game.layer, 0.5f);
  onStepFrame(&game.layer, 0.25f);
  EXPECT_EQ(game.steps, (std::vector<float>{1.0f / 120.0f, 1.0f / 120.0f}));
  EXPECT_EQ(nativeEngine.deltaTime, 1.0f / 120.0f);
}

// deltaSets counts the engine's delta time being set over both hooks together: once when the step
// is fixed, not at all when the measured step goes through.
struct StepsByModeRow {
  const char* what;
  BotMode mode;
  bool inaccurate;
  float expected;  // the step both the scheduler and the level are given
  int deltaSets;
};
const float fixed = 1.0f / 60.0f;
const float measured = 0.031f;
const StepsByModeRow stepsByModeRows[] = {
    {"disabled: the measured step", BotMode::Disabled, false, measured, 0},
    {"recording: the fixed step", BotMode::Record, false, fixed, 1},
    {"playback: the fixed step", BotMode::Playback, false, fixed, 1},
    {"inaccurate playback: the measured step", BotMode::Playback, true, measured, 0},
};
using SchedulerAndLevelStepsByMode = RowsOn<FakeGameTest, StepsByModeRow>;

TEST_P(SchedulerAndLevelStepsByMode, Row) {
  const StepsByModeRow& row = GetParam();
  useReplay();
  bot.mode = row.mode;
  // Set directly instead of through onOpenLevel, so only the two hooks below can add to the
  // setDeltaTime count.
  bot.levelActive = true;
  bot.inaccuratePlayback = row.inaccurate;
  onSchedulerUpdate(&game.layer, measured);
  onStepFrame(&game.layer, measured);
  EXPECT_EQ(game.steps, (std::vector<float>{row.expected, row.expected}));
  EXPECT_EQ(nativeEngine.setDeltaTimeCalls, row.deltaSets);
}
INSTANTIATE_TEST_SUITE_P(FixedStep, SchedulerAndLevelStepsByMode, testing::ValuesIn(stepsByModeRows), RowName());

// Inaccurate playback leaves the step unlocked, yet level entry still takes over the engine's
// interval: speed 2 at 1/60 gives 1/30.
TEST_F(FixedStep, InaccuratePlaybackStillDrawsAtTheReplaysInterval) {
  useReplay().speed = 2.0f;
  bot.mode = BotMode::Playback;
  bot.inaccuratePlayback = true;
  onOpenLevel(&game.layer, &game.info);
  EXPECT_EQ(nativeEngine.applicationInterval, static_cast<double>(2.0f * (1.0f / 60.0f)));
}

TEST_F(FixedStep, IntervalIsTakenAtEntryAndPutBackAtTheEnd) {
  // An interval of the game's own, unlike the replay's 1/120, so it is clear which of the two the
  // engine holds at each stage.
  gameSetsInterval(1.0 / 75.0);
  useReplay().speed = 0.5f;
  bot.mode = BotMode::Playback;
  onOpenLevel(&game.layer, &game.info);
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 75.0);
  EXPECT_EQ(nativeEngine.applicationInterval, static_cast<double>(0.5f * (1.0f / 60.0f)));

  onLeaveLevel(&game.layer);  // leaving a playback: interval back, still Playback
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 75.0);
  EXPECT_EQ(bot.mode, BotMode::Playback);

  // Had leaving not put 1/75 back, this entry would take the replay's 1/120 as the interval to
  // restore.
  onOpenLevel(&game.layer, &game.info);  // the next entry takes the restored interval again
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 75.0);
  EXPECT_EQ(nativeEngine.applicationInterval, static_cast<double>(0.5f * (1.0f / 60.0f)));

  onFinishLevel(&game.layer);
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 75.0);
  // The end of the level also returns the delta time, which is a float, so the restored double is
  // narrowed before comparing.
  EXPECT_EQ(nativeEngine.deltaTime, static_cast<float>(1.0 / 75.0));
  EXPECT_FALSE(stepLocked());
}

TEST_F(FixedStep, NothingIsPutBackBeforeAnIntervalWasTaken) {
  // Loaded in the middle of a level: no entry has taken an interval yet.
  gameSetsInterval(1.0 / 144.0);
  bot.levelActive = true;
  bot.mode = BotMode::Record;
  onLeaveLevel(&game.layer);
  onFinishLevel(&game.layer);
  // Called directly too, as it must also do nothing when no interval was taken.
  restoreFrameRate(true);
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 144.0);
  // The equal interval above would not reveal a write of the same value, but the call counts do.
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
  EXPECT_EQ(nativeEngine.setDeltaTimeCalls, 0);
}

struct UnusableSpeedRow {
  const char* what;
  float speed;
};
const UnusableSpeedRow unusableSpeedRows[] = {
    {"replay speed 0", 0.0f},
    {"replay speed -1", -1.0f},
    {"replay speed NaN", std::nanf("")},
};
using AnUnusableStepLeavesTheEnginesIntervalAlone = RowsOn<FakeGameTest, UnusableSpeedRow>;

// The product of such a speed and 1/60 is zero, negative or NaN. Level entry must not hand it to
// the engine, and the scheduler then passes on the measured 0.02 unchanged.
TEST_P(AnUnusableStepLeavesTheEnginesIntervalAlone, Row) {
  useReplay().speed = GetParam().speed;
  bot.mode = BotMode::Playback;
  onOpenLevel(&game.layer, &game.info);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
  onSchedulerUpdate(&game.layer, 0.02f);
  EXPECT_EQ(game.steps, std::vector<float>{0.02f});
}
INSTANTIATE_TEST_SUITE_P(FixedStep, AnUnusableStepLeavesTheEnginesIntervalAlone, testing::ValuesIn(unusableSpeedRows),
                         RowName());

}  // namespace
