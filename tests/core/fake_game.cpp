/*
 * Plays the game's part beneath the handlers: each hook's real pointer is aimed at a function that
 * logs its call in game.calls. Those with a result return a number of their own, 11 to 21, so a
 * test can tell that a handler passed the game's result on. Stepping, placing a checkpoint and
 * restarting also change player one, which shows whether a handler looks at him before or after
 * the call. The bot, the engine double and the game are globals that outlive a test, so SetUp must
 * reset them all before any handler runs.
 */
#include "tests/core/fake_game.h"
#include "core/frame_interval.h"

#include <sstream>

#include "core/live_player.h"
#include "core/mended_name.h"
#include "core/take_over.h"
#include "host/engine_native.h"
#include "host/game_functions.h"

FakeGame game;

namespace {

void log(const std::string& call) { game.calls.push_back(call); }

int DAVA_THISCALL fakeOpenLevel(LevelLayer*, LevelInfo*) {
  log("open");
  return 11;
}
int DAVA_THISCALL fakePress(LevelLayer*, int button, bool flag) {
  log("press " + std::to_string(button) + " " + std::to_string(flag));
  return 12;
}
int DAVA_THISCALL fakeLift(LevelLayer*, int button, bool flag) {
  log("lift " + std::to_string(button) + " " + std::to_string(flag));
  return 13;
}
int DAVA_THISCALL fakeStop(void*) {
  log("stop");
  return 14;
}
void DAVA_THISCALL fakeStep(LevelLayer*, float step) {
  log("step");
  game.steps.push_back(step);
  // The distance is the same whatever the step, so tests can foretell positions without any time
  // arithmetic.
  game.one.xPosition += game.move;
}
int DAVA_THISCALL fakeFinish(LevelLayer*) {
  log("finish");
  return 15;
}
int DAVA_THISCALL fakePractice(void*, bool on) {
  log("practice " + std::to_string(on));
  return 16;
}
// Changes a snapshot field, to show that the bot's snapshot is taken before the game's call.
int DAVA_THISCALL fakePlace(LevelLayer*) {
  log("place");
  game.one.verticalSpeed = -1234.0;
  return 17;
}
int DAVA_THISCALL fakeDrop(LevelLayer*) {
  log("drop");
  return 18;
}
int DAVA_THISCALL fakeLeave(LevelLayer*) {
  log("leave");
  return 19;
}
int DAVA_THISCALL fakeInterrupt(void*, int value) {
  log("interrupt " + std::to_string(value));
  return 20;
}
int DAVA_THISCALL fakeRestart(LevelLayer*) {
  log("restart");
  game.one.xPosition = game.restartX;
  return 21;
}
// Does not go on to step the level, so a test that wants both steps calls both hooks itself.
void DAVA_THISCALL fakeSchedulerUpdate(void*, float step) {
  log("scheduler");
  game.steps.push_back(step);
}

}  // namespace

void FakeGameTest::SetUp() {
  InTempDirectory::SetUp();
  bot = BotState{};
  takeOver = TakeOverState{};
  pendingMendedName = PendingMendedName{};
  livePlayer = LivePlayerState{};
  nativeEngine = NativeEngine{};
  frameIntervalState = FrameIntervalState{};
  game.calls.clear();
  game.steps.clear();
  game.move = 1.0f;
  game.restartX = 0.0f;
  game.one = Player{};
  game.two = Player{};
  game.layer = LevelLayer{};
  // Has to follow the resets above, since a fresh LevelLayer would lose its link to the players.
  attachPlayers(&game.layer, &game.one, &game.two);
  setLevelName(&game.info, "Fake");
  gameOpenLevel.real = fakeOpenLevel;
  gamePressButton.real = fakePress;
  gameLiftButton.real = fakeLift;
  gameStopLevel.real = fakeStop;
  gameStepFrame.real = fakeStep;
  gameFinishLevel.real = fakeFinish;
  gameSetPracticeMode.real = fakePractice;
  gamePlaceCheckpoint.real = fakePlace;
  gameDropCheckpoint.real = fakeDrop;
  gameLeaveLevel.real = fakeLeave;
  gameInterruptButtons.real = fakeInterrupt;
  gameRestartAttempt.real = fakeRestart;
  gameSchedulerUpdate.real = fakeSchedulerUpdate;
}

void FakeGameTest::TearDown() {
  // Pairs with setLevelName in SetUp: game.info outlives the test, so its name must be released
  // here.
  releaseLevelName(&game.info);
  InTempDirectory::TearDown();
}

// The reference returned is good only until bot.currentReplay is replaced, as the next call does.
Replay& useReplay(std::vector<Input> inputs, bool positionMode) {
  bot.currentReplay = std::make_unique<Replay>();
  bot.currentReplay->inputs = std::move(inputs);
  bot.currentReplay->frameInterval = 1.0f / 60.0f;
  bot.currentReplay->speed = 1.0f;
  bot.currentReplay->positionMode = positionMode;
  return *bot.currentReplay;
}

std::string describeInputs() {
  std::ostringstream words;
  // Tells a missing replay from an empty one, which gives an empty text.
  if (!bot.currentReplay) return "none";
  for (const Input& input : bot.currentReplay->inputs) {
    // Nothing has been written before the first input, so tellp is 0 and no leading space appears.
    if (words.tellp() > 0) words << ' ';
    words << input.frame << (input.pressed ? 'P' : 'R') << (input.playerFlag ? 1 : 2);
  }
  return words.str();
}
