// The shared level on its own: the rules the native test host and the stand-in game rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level.h"
#include "level/level_trace.h"

namespace {

std::vector<std::string> events;  // the level's inner calls, in order

// The logged functions note the call and pass it on to the level's own, so the order can be
// checked while the level still behaves as usual.
int DAVA_THISCALL loggedRestart(LevelLayer* layer) {
  events.push_back("restart");
  return levelRestartAttempt(layer);
}
int DAVA_THISCALL loggedInterrupt(void* layer, int value) {
  events.push_back("interrupt");
  return levelInterruptButtons(layer, value);
}
int DAVA_THISCALL loggedDeathEffect(void* player) {
  events.push_back("deathEffect");
  return levelDeathEffect(player);
}
int DAVA_THISCALL loggedFinish(LevelLayer* layer) {
  events.push_back("finish");
  return levelFinishLevel(layer);
}
float quickRespawn() { return 0.05f; }
int trackTen(bool practice) { return practice ? 11 : 10; }

class Level : public ::testing::Test {
 protected:
  LevelLayer layer{};
  Player one{};
  Player two{};
  LevelInfo info{};

  void SetUp() override {
    events.clear();
    // Set before the level is opened. The list is positional, with the respawn delay and the music
    // track last.
    levelCalls = {loggedRestart, loggedInterrupt, loggedDeathEffect, loggedFinish, quickRespawn, trackTen};
    attachPlayers(&layer, &one, &two);
    setStandardLayout(&info);
    levelOpenLevel(&layer, &info);
  }
  void TearDown() override {
    releaseLevelLayer(&layer);
    // levelCalls is global and would otherwise go on pointing at these loggers after the test.
    resetLevelCalls();
  }
  void steps(int count, float step = 1.0f / 60.0f) {
    for (int i = 0; i < count; ++i) levelStepFrame(&layer, step);
  }
  std::string motion() { return formatLevelTraceMotion(levelTraceRow(&layer)); }
};

TEST_F(Level, ADeathPlaysTheEffectReleasesButtonsAndRestartsAfterTheDelay) {
  levelPressButton(&layer, 0, false);                        // player two holds (and jumps off the ceiling)
  while (!layer.dead) levelStepFrame(&layer, 1.0f / 60.0f);  // player one runs into a spike
  // The restart isn't among them yet; it waits for the respawn delay.
  EXPECT_EQ(events, (std::vector<std::string>{"deathEffect", "interrupt"}));
  EXPECT_EQ(one.deathEffects, 1);
  EXPECT_FALSE(one.holding || two.holding);
  const float deathX = one.xPosition;
  steps(2);  // 2/60 s of the 0.05 s delay: still dead, not moving
  EXPECT_TRUE(layer.dead);
  EXPECT_EQ(one.xPosition, deathX);
  // The third step brings the time to 3/60 s, which is the 0.05 s delay, and the restart happens
  // inside that step.
  steps(1);
  EXPECT_EQ(events.back(), "restart");
  EXPECT_FALSE(layer.dead);
  EXPECT_EQ(layer.attempt, 2);
  EXPECT_EQ(one.xPosition, 0.0f);
}

TEST_F(Level, APracticeRestartPutsBackOnlyThePositionsOfTheNewestCheckpoint) {
  levelSetPracticeMode(&layer, true);
  EXPECT_EQ(layer.musicTrack, 11);
  levelPressButton(&layer, 0, true);
  steps(4);
  levelPlaceCheckpoint(&layer);
  const float firstX = one.xPosition;
  steps(5);
  levelPlaceCheckpoint(&layer);
  // A copy, since the steps and the restart below go on changing one.
  const Player atSecond = one;
  const float secondTwoY = two.yPosition;
  steps(3);
  levelRestartAttempt(&layer);
  EXPECT_EQ(one.xPosition, atSecond.xPosition);
  EXPECT_EQ(one.yPosition, atSecond.yPosition);
  EXPECT_EQ(two.yPosition, secondTwoY);
  // Gives the next check its meaning: the speed at the checkpoint wasn't zero, so a zero after the
  // restart can't be a value put back.
  EXPECT_NE(atSecond.verticalSpeed, 0.0);
  EXPECT_EQ(one.verticalSpeed, 0.0) << "the snapshot fields start over";
  EXPECT_EQ(one.airTime, 0.0f);
  EXPECT_TRUE(one.holding) << "a held button stays held across a restart";

  // With the second checkpoint gone, the first is the newest and the restart goes there.
  levelDropCheckpoint(&layer);
  levelRestartAttempt(&layer);
  EXPECT_EQ(one.xPosition, firstX);
  levelSetPracticeMode(&layer, false);  // leaving practice forgets the checkpoints
  levelRestartAttempt(&layer);
  EXPECT_EQ(one.xPosition, 0.0f);
  EXPECT_EQ(layer.musicTrack, 10);
}

TEST_F(Level, CheckpointsArePlacedOnlyInPracticeAndGrowWithoutBound) {
  EXPECT_EQ(levelPlaceCheckpoint(&layer), 0);
  EXPECT_EQ(layer.checkpointCount, 0);
  levelSetPracticeMode(&layer, true);
  for (int i = 0; i < 100; ++i) levelPlaceCheckpoint(&layer);
  EXPECT_EQ(layer.checkpointCount, 100);
}

TEST_F(Level, ReachingTheEndFinishesOnce) {
  // With no spikes there is nothing to run into, so the event that ends the loop below should be
  // the finish.
  info.spikeCount = 0;
  while (events.empty()) levelStepFrame(&layer, 1.0f / 60.0f);
  EXPECT_EQ(events, std::vector<std::string>{"finish"});
  EXPECT_GE(one.xPosition, info.length);
  const std::string atEnd = motion();
  // Ten more steps at the end must not log a second finish.
  steps(10);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(motion().substr(0, 40), atEnd.substr(0, 40)) << "the players stop at the end";
}

// Every part of a player's state, and both players' buttons, shows in the path that follows:
// a replay that got any of them wrong would be caught by the trace. From a state on the ground
// with player one's button held (so the air time decides whether it jumps).
TEST_F(Level, EverySnapshotFieldAndBothButtonsChangeThePath) {
  struct Row {
    const char* what;
    void (*change)(LevelLayer&);
    // False for rotation alone, which shows in the trace rows but leaves the compared positions as
    // they were.
    bool moves;  // changes a position, not only a traced field
  };
  const Row rows[] = {
      {"vertical speed", [](LevelLayer& l) { l.playerOne->verticalSpeed = 300.0; }, true},
      {"rotation", [](LevelLayer& l) { l.playerOne->rotation = 45.0f; }, false},
      {"gravity", [](LevelLayer& l) { l.playerOne->gravity = -1.0f; }, true},
      {"speed factor", [](LevelLayer& l) { l.playerOne->speedFactor = 1.25f; }, true},
      {"air time", [](LevelLayer& l) { l.playerOne->airTime = 0.1f; }, true},
      {"player one's button", [](LevelLayer& l) { levelLiftButton(&l, 0, true); }, true},
      {"player two's button", [](LevelLayer& l) { levelPressButton(&l, 0, false); }, true},
  };
  info.spikeCount = 0;
  steps(20);
  levelPressButton(&layer, 0, true);
  // The layer points at one and two, so copying the saved values back into the same objects
  // restores the state without attaching the players again.
  const LevelLayer savedLayer = layer;
  const Player savedOne = one;
  const Player savedTwo = two;
  auto path = [this]() {
    std::vector<std::string> rows;
    std::vector<std::pair<float, float>> positions;
    for (int i = 0; i < 30; ++i) {
      levelStepFrame(&layer, 1.0f / 60.0f);
      rows.push_back(motion());
      // Player two's height counts three times so that equal and opposite moves don't cancel: one
      // up and the other down by 1 gives 1 - 3 = -2, not 0.
      positions.push_back({one.xPosition + two.xPosition, one.yPosition + 3.0f * two.yPosition});
    }
    return std::make_pair(rows, positions);
  };
  const auto untouched = path();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row goes back to the saved state first, or the changes would add up from row to row.
    layer = savedLayer;
    one = savedOne;
    two = savedTwo;
    row.change(layer);
    const auto changed = path();
    EXPECT_NE(changed.first, untouched.first) << row.what;
    // Compared with the row's flag, so a change meant to show in the trace alone fails if it moves
    // a position too.
    EXPECT_EQ(changed.second != untouched.second, row.moves) << row.what;
  }
}

TEST_F(Level, TraceRowsShowBitsNotRoundedValues) {
  LevelTraceRow row = levelTraceRow(&layer);
  const std::string zero = formatLevelTraceRow(row);
  // -0.0 compares equal to 0.0 and differs in its sign bit, so a comparison of values would miss
  // this change.
  row.players[0].verticalSpeed = -0.0;
  EXPECT_NE(formatLevelTraceRow(row), zero);
  row.players[0].verticalSpeed = 0.0;
  // This becomes the smallest positive float, which output rounded to a few decimals would show as
  // zero.
  row.players[1].x = 1e-45f;
  EXPECT_NE(formatLevelTraceMotion(row), formatLevelTraceMotion(levelTraceRow(&layer)));
  EXPECT_EQ(zero.rfind("1 0 | ", 0), 0u) << zero;  // attempt 1, frame 0
}

}  // namespace
