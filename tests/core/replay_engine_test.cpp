// Whole runs through the native test host: a level recorded with presses, deaths, restarts,
// practice checkpoints and frame advance, then played back from level entry in normal mode,
// must take the recorded successful path bit for bit and complete the level.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "core/bot_state.h"
#include "core/handlers.h"
#include "host/engine_native.h"
#include "tests/core/level_host.h"
#include "tests/core/temp_directory.h"

namespace {

constexpr int frameCap = 20000;  // no run of this level takes nearly as many frames

struct RunFacts {
  int deaths = 0;             // deaths during the run
  int checkpointResumes = 0;  // restarts that resumed at a checkpoint's frame
  int heldFrames = 0;         // frames the frame-advance gate held back
};

// One frame with the facts a test wants to see happened.
void countedFrame(RunFacts& facts) {
  const bool wasDead = host.layer.dead;
  const int attempt = host.layer.attempt;
  const float x = host.one.xPosition;
  const bool held = bot.frameAdvance && !bot.stepRequested;
  if (held) ++facts.heldFrames;
  runFrame();
  if (!wasDead && host.layer.dead) ++facts.deaths;
  if (host.layer.attempt != attempt && bot.frameCounter > 0) ++facts.checkpointResumes;
  if (held) {
    EXPECT_TRUE(x == host.one.xPosition) << "a held frame must not move the level";
  }
}

// Plays the current Replay from level entry and returns its path; the run stops when the
// level completes or the frame counter passes the last recorded frame.
std::map<int, std::string> playBack(int lastFrame) {
  if (bot.levelActive) leaveLevel();
  bot.mode = BotMode::Playback;
  bot.frameAdvance = false;
  host.finishes = 0;
  enterLevel();
  for (int frame = 0; frame < frameCap && host.finishes == 0 && bot.frameCounter < lastFrame; ++frame) {
    host.measuredStep = (frame % 3) ? 0.02f : 0.011f;  // measured steps the fixed step replaces
    runFrame();
  }
  return host.path;
}

// The first frame at which two paths differ, or -1.
int firstDifference(const std::map<int, std::string>& recorded, const std::map<int, std::string>& played) {
  auto r = recorded.begin();
  auto p = played.begin();
  for (; r != recorded.end() && p != played.end(); ++r, ++p) {
    if (r->first != p->first || r->second != p->second) return r->first;
  }
  if (r != recorded.end()) return r->first;
  if (p != played.end()) return p->first;
  return -1;
}

class ReplayEngine : public InTempDirectory {
 protected:
  void SetUp() override {
    InTempDirectory::SetUp();
    resetHost();
  }
  void TearDown() override {
    releaseHost();
    InTempDirectory::TearDown();
  }
};

TEST_F(ReplayEngine, PracticeRecordingWithDeathsAndFrameAdvancePlaysBackBitForBit) {
  RunFacts facts;
  bot.mode = BotMode::Record;
  enterLevel();

  // Attempt 1: a tap before player one has moved, then no jump: death at the first spike and
  // the level's own restart after the respawn delay.
  press(true);
  release(true);
  while (host.layer.attempt == 1) countedFrame(facts);

  // The user restarts while holding both buttons: the restart states them held again.
  press(true);
  press(false);
  for (int i = 0; i < 5; ++i) countedFrame(facts);
  restart();
  EXPECT_EQ(bot.currentReplay->inputs.size(), 2u);
  release(true);
  release(false);

  // Practice: checkpoints every 60 frames of the counter; one deliberate death after the
  // second checkpoint, one drop followed by a death, and a frame-advance stretch with presses
  // between held frames.
  setPractice(true);
  int placed = 0;
  bool missedOnce = false;
  bool droppedOnce = false;
  int lastPlacedAt = -1;
  for (int frame = 0; frame < frameCap && host.finishes == 0; ++frame) {
    const bool careless = (placed == 2 && !missedOnce) || (droppedOnce && placed == 3 && facts.deaths < 4);
    if (!careless) {
      followAutopilot(true);
      followAutopilot(false);
    } else if (host.one.holding) {
      release(true);
    }
    if (!host.layer.dead && bot.frameCounter > 0 && bot.frameCounter % 60 == 0 && bot.frameCounter != lastPlacedAt) {
      placeCheckpoint();
      lastPlacedAt = bot.frameCounter;
      ++placed;
      if (placed == 4 && !droppedOnce) {
        dropCheckpoint();
        droppedOnce = true;
        placed = 3;
      }
    }
    if (careless && host.layer.dead) missedOnce = true;
    const bool stretch = bot.frameCounter >= 400 && bot.frameCounter < 420;
    bot.frameAdvance = stretch;
    if (stretch) bot.stepRequested = frame % 3 == 0;
    host.measuredStep = (frame % 2) ? 0.015f : 0.019f;
    countedFrame(facts);
  }
  bot.frameAdvance = false;

  ASSERT_EQ(host.finishes, 1) << "the recording must complete the level";
  EXPECT_GE(facts.deaths, 3);
  EXPECT_GE(facts.checkpointResumes, 2);
  EXPECT_GT(facts.heldFrames, 5);
  EXPECT_EQ(bot.mode, BotMode::Disabled);
  EXPECT_TRUE(std::filesystem::exists("replays/Test Level.qfr"));
  ASSERT_TRUE(bot.currentReplay);
  EXPECT_EQ(bot.currentReplay->name, "Test Level");
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 60.0);

  const auto recorded = host.path;
  const int lastFrame = recorded.rbegin()->first;
  const auto played = playBack(lastFrame + 1);
  EXPECT_EQ(firstDifference(recorded, played), -1);
  EXPECT_EQ(host.finishes, 1) << "the playback must complete the level";
  EXPECT_EQ(host.layer.attempt, 1) << "the playback must not die";
  EXPECT_EQ(bot.mode, BotMode::Disabled);
}

// A random user: mostly the autopilot, with careless stretches, extra presses and releases,
// restarts, practice toggles, checkpoints placed and dropped, and frame advance. After the frame
// budget it gives up the mess and finishes from the start with the autopilot alone.
void randomRun(uint32_t seed, RunFacts& facts, int& practiceSwitches) {
  std::mt19937 random(seed);
  auto chance = [&random](double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; };
  bot.mode = BotMode::Record;
  enterLevel();
  int careless = 0;
  const float lead = 40.0f + static_cast<float>(seed % 5) * 10.0f;
  for (int frame = 0; frame < 3000 && host.finishes == 0; ++frame) {
    if (careless == 0 && chance(0.01)) careless = 30;
    for (const bool playerFlag : {true, false}) {
      if (careless > 0 && playerFlag) continue;
      followAutopilot(playerFlag, lead);
    }
    if (careless > 0) --careless;
    if (chance(0.02)) press(chance(0.5));
    if (chance(0.02)) release(chance(0.5));
    if (frame == 0 ? chance(0.5) : chance(0.002)) {
      setPractice(!bot.practiceMode);
      ++practiceSwitches;
    }
    if (host.layer.practice && !host.layer.dead && chance(0.04)) placeCheckpoint();
    if (chance(0.005)) dropCheckpoint();
    if (chance(0.002)) restart();
    if (chance(0.005)) bot.frameAdvance = !bot.frameAdvance;
    if (bot.frameAdvance) bot.stepRequested = chance(0.5);
    host.measuredStep = chance(0.5) ? 0.016f : 0.021f;
    countedFrame(facts);
  }
  bot.frameAdvance = false;
  if (host.finishes == 0) {
    if (bot.practiceMode) {
      setPractice(false);
    } else {
      restart();
    }
  }
  for (int frame = 0; frame < frameCap && host.finishes == 0; ++frame) {
    followAutopilot(true);
    followAutopilot(false);
    runFrame();
  }
}

TEST_F(ReplayEngine, RandomRunsRecordAndReplayBitForBit) {
  constexpr uint32_t runs = 200;
  int failures = 0;
  RunFacts facts;
  int practiceSwitches = 0;
  for (uint32_t seed = 1; seed <= runs; ++seed) {
    resetHost();
    randomRun(seed, facts, practiceSwitches);
    ASSERT_EQ(host.finishes, 1) << "seed " << seed << ": the recording did not complete";
    const auto recorded = host.path;
    const auto played = playBack(recorded.rbegin()->first + 1);
    const int difference = firstDifference(recorded, played);
    const bool failed = difference != -1 || host.finishes != 1;
    if (failed) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << ": playback differs from frame " << difference;
    }
  }
  std::printf(
      "random record/replay runs: %u, failures: %d (in all: %d deaths, %d checkpoint resumes, "
      "%d practice switches, %d frames held by frame advance)\n",
      runs, failures, facts.deaths, facts.checkpointResumes, practiceSwitches, facts.heldFrames);
  EXPECT_EQ(failures, 0);
  EXPECT_GT(facts.checkpointResumes, static_cast<int>(runs));
}

}  // namespace
