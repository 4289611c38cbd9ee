#pragma once
// A scripted game for the handlers' unit tests: every game function logs its call; stepFrame
// moves player one by a chosen distance. The objects are the level's, for their offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bot_state.h"
#include "level/level_objects.h"
#include "tests/core/temp_directory.h"

struct FakeGame {
  LevelLayer layer{};
  Player one{};
  Player two{};
  LevelInfo info{};
  std::vector<std::string> calls;  // "press 0 1", "step 0.0166", "restart", ...
  std::vector<float> steps;        // every step the game's stepFrame was given
  float move = 1.0f;               // added to player one's x by each stepFrame
  float restartX = 0.0f;           // player one's x after the game's restartAttempt
};

extern FakeGame game;

// Fresh bot, engine double and fake game, with every real... pointer at the fake; each test in
// its own current directory, for the replays saved at level completion.
class FakeGameTest : public InTempDirectory {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A Replay of the given inputs made current, with frameInterval 1/60 and speed 1.
Replay& useReplay(std::vector<Input> inputs = {}, bool positionMode = false);

// The current Replay's inputs in words for short checks: frame, P(ress) or R(elease), and 1
// for player one (playerFlag true) or 2; e.g. "0P1 3R2".
std::string describeInputs();
