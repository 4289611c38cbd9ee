// The handlers of a level's life that every mode shares: entry, the frame step, stop,
// completion and leaving.

#include <algorithm>

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/frame_interval.h"
#include "core/handlers.h"
#include "core/live_player.h"
#include "core/playback.h"
#include "core/render_pace.h"
#include "core/replay_operations.h"
#include "core/take_over.h"
#include "host/game_functions.h"
#include "render/render_session.h"

namespace {

// The inputs of the current replay played in this level, for a render's click track.
void handInputsToRender() {
  const Replay* replay = bot.currentReplay.get();
  if (replay) renderInputsPlayed(replay->inputs.data(), std::min<size_t>(bot.nextInput, replay->inputs.size()));
}

// The drawn frames a playback of the current replay lasts at least: up to its last input's frame
// and the frame that input is played in. A position replay's inputs have no frames: 0, not known.
long long expectedLevelFrames() {
  const Replay* replay = bot.currentReplay.get();
  if (!replay || replay->inputs.empty() || replay->positionMode) return 0;
  long long last = 0;
  for (const Input& input : replay->inputs) last = std::max<long long>(last, input.frame);
  return last + 1;
}

}  // namespace

int DAVA_THISCALL onOpenLevel(LevelLayer* layer, LevelInfo* level) {
  bot.levelActive = true;
  bot.practiceMode = false;
  bot.held[0] = bot.held[1] = false;
  noteButtonsReleased();

  bot.currentLayer = layer;
  bot.intervalToRestore = frameInterval();
  bot.currentLevel = level;
  bot.frameCounter = 0;

  if (bot.mode == BotMode::Record) bot.currentReplay = makeLevelReplay(1.0f);
  beginLivePlayer();
  if (bot.mode == BotMode::Playback) {
    bot.nextInput = 0;
    if (fixedStepUsable()) applyFrameStep(fixedStep(), "Playback");
  }
  bot.previousX = 0.0f;
  renderSetInputsSource(handInputsToRender);
  renderLevelEntered(bot.mode == BotMode::Playback, fixedStep(),
                     bot.currentReplay ? bot.currentReplay->name : std::string());
  renderExpectLevelFrames(expectedLevelFrames());
  paceRender();
  return gameOpenLevel(layer, level);
}

void DAVA_THISCALL onStepFrame(LevelLayer* layer, float step) {
  bot.currentLayer = layer;
  bot.playerOne = layer ? layerPlayerOne(layer) : nullptr;

  if (bot.mode == BotMode::Playback && bot.levelActive) {
    bot.checkpoints.clear();
    playDueInputs(layer, true);
  }
  paceRender();
  if (stepLocked()) step = fixedStep();
  if (!bot.frameAdvance || bot.stepRequested) gameStepFrame(layer, step);

  // A restart inside the game's step may have replaced the player: read it afresh.
  if (bot.playerOne) {
    const float x = playerX(bot.playerOne);
    if (!(x == bot.previousX)) ++bot.frameCounter;  // a NaN on either side counts as a move
    bot.previousX = x;
  }
  bot.stepRequested = false;
}

int DAVA_THISCALL onStopLevel(void* object) {
  bot.levelActive = false;
  return gameStopLevel(object);
}

int DAVA_THISCALL onFinishLevel(LevelLayer* layer) {
  handInputsToRender();
  renderLevelFinished();
  finishLivePlayer();
  saveOnLevelComplete();
  bot.nextInput = 0;
  bot.held[0] = bot.held[1] = false;
  bot.mode = BotMode::Disabled;
  restoreFrameRate(true);
  bot.practiceMode = false;
  bot.checkpoints.clear();
  return gameFinishLevel(layer);
}

int DAVA_THISCALL onLeaveLevel(LevelLayer* layer) {
  handInputsToRender();
  renderLevelLeft();
  if (bot.mode == BotMode::Record) bot.mode = BotMode::Disabled;
  restoreFrameRate(false);
  bot.levelActive = false;
  return gameLeaveLevel(layer);
}
