/*
 * Drives the level through the bot's handlers in place of the game. resetHost points the bot's
 * stored game functions at the level, and the level's inner restart, interrupt and finish calls
 * back at the handlers, so calls pass through the bot in both directions. It has to run before
 * enterLevel; runFrame then sends one scheduler step down to the level step and records the motion
 * row under the frame counter reached. Restarts and practice changes cut that path back to the
 * counter.
 */
#include "tests/core/level_host.h"
#include "core/frame_interval.h"

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/handlers.h"
#include "core/live_player.h"
#include "core/mended_name.h"
#include "core/take_over.h"
#include "host/engine_native.h"
#include "host/game_functions.h"

LevelHost host;

namespace {

int DAVA_THISCALL countedFinish(LevelLayer* layer) {
  ++host.finishes;
  return levelFinishLevel(layer);
}

// The engine's scheduler runs the level's update: the game's stepFrame, which the bot hooks.
void DAVA_THISCALL engineSchedulerUpdate(void* scheduler, float step) {
  onStepFrame(static_cast<LevelLayer*>(scheduler), step);
}

// upper_bound finds the first frame after the counter, so with the counter at 40 the row for 40
// stays and those from 41 on go.
void cutPath() { host.path.erase(host.path.upper_bound(bot.frameCounter), host.path.end()); }

}  // namespace

void resetHost(const char* levelName) {
  // Must come before the layer is overwritten below, since the release works on what the old layer
  // and info still hold.
  releaseHost();
  bot = BotState{};
  takeOver = TakeOverState{};
  pendingMendedName = PendingMendedName{};
  livePlayer = LivePlayerState{};
  nativeEngine = NativeEngine{};
  frameIntervalState = FrameIntervalState{};
  host.path.clear();
  host.finishes = 0;
  host.measuredStep = 1.0f / 60.0f;
  host.one = Player{};
  host.two = Player{};
  host.layer = LevelLayer{};
  attachPlayers(&host.layer, &host.one, &host.two);
  setLevelName(&host.info, levelName);
  setStandardLayout(&host.info);

  gameOpenLevel.real = levelOpenLevel;
  gamePressButton.real = levelPressButton;
  gameLiftButton.real = levelLiftButton;
  gameStopLevel.real = levelStopLevel;
  gameStepFrame.real = levelStepFrame;
  gameFinishLevel.real = countedFinish;
  gameSetPracticeMode.real = levelSetPracticeMode;
  gamePlaceCheckpoint.real = levelPlaceCheckpoint;
  gameDropCheckpoint.real = levelDropCheckpoint;
  gameLeaveLevel.real = levelLeaveLevel;
  gameInterruptButtons.real = levelInterruptButtons;
  gameRestartAttempt.real = levelRestartAttempt;
  gameSchedulerUpdate.real = engineSchedulerUpdate;

  resetLevelCalls();
  levelCalls.restartAttempt = onRestartAttempt;
  levelCalls.interruptButtons = onInterruptButtons;
  levelCalls.finishLevel = onFinishLevel;
}

void releaseHost() {
  releaseLevelLayer(&host.layer);
  releaseLevelName(&host.info);
  resetLevelCalls();
}

void enterLevel() {
  onOpenLevel(&host.layer, &host.info);
  host.path.clear();
}

void leaveLevel() { onLeaveLevel(&host.layer); }
void press(bool playerFlag) { onPressButton(&host.layer, 7, playerFlag); }
void release(bool playerFlag) { onLiftButton(&host.layer, 7, playerFlag); }
void placeCheckpoint() { onPlaceCheckpoint(&host.layer); }
void dropCheckpoint() { onDropCheckpoint(&host.layer); }

void restart() {
  onRestartAttempt(&host.layer);
  cutPath();
}

void setPractice(bool on) {
  onSetPracticeMode(&host.layer, on);
  cutPath();
}

void runFrame() {
  const int before = bot.frameCounter;
  const int attempt = host.layer.attempt;
  onSchedulerUpdate(&host.layer, host.measuredStep);
  cutPath();  // a death's restart inside the step
  // A row is kept when the counter moved within the same attempt. A held frame has no new state to
  // note, and after a death's restart the counter belongs to the new attempt.
  if (bot.frameCounter != before && host.layer.attempt == attempt) {
    host.path[bot.frameCounter] = formatLevelTraceMotion(levelTraceRow(&host.layer));
  }
}

bool autopilotWants(bool playerFlag, float lead) {
  const Player& player = playerFlag ? host.one : host.two;
  for (int i = 0; i < host.info.spikeCount; ++i) {
    const LevelSpike& spike = host.info.spikes[i];
    if (spike.onCeiling != (player.gravity < 0.0f)) continue;
    // A spike whose start is level with or behind the player gives 0 or less. With lead 60 and the
    // player at 100, a spike at 150 counts and one at 160 does not.
    const float ahead = spike.start - player.xPosition;
    if (ahead > 0.0f && ahead < lead) return true;
  }
  return false;
}

void followAutopilot(bool playerFlag, float lead) {
  const bool wants = autopilotWants(playerFlag, lead);
  const bool holding = playerFlag ? host.one.holding : host.two.holding;
  if (wants && !holding) press(playerFlag);
  if (!wants && holding) release(playerFlag);
}
