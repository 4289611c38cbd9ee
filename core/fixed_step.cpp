/*
 * Imposes the replay's step on the scheduler while stepLocked holds, and otherwise passes the
 * game's own step through.
 */
#include "core/fixed_step.h"

#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "host/engine.h"
#include "host/game_functions.h"

float fixedStep() {
  return bot.currentReplay ? replayStep(bot.currentReplay->speed, bot.currentReplay->frameInterval) : 0.0f;
}

bool fixedStepUsable() { return usableStep(fixedStep()); }

bool stepLocked() {
  if (!bot.levelActive || !bot.currentReplay) return false;
  // Inaccurate playback is left out here, so it runs on the incoming step.
  const bool locksMode = bot.mode == BotMode::Record || (bot.mode == BotMode::Playback && !bot.inaccuratePlayback);
  return locksMode && fixedStepUsable();
}

void DAVA_THISCALL onSchedulerUpdate(void* scheduler, float step) {
  if (stepLocked()) {
    // The argument and the engine's delta time are both replaced, so they agree during this
    // update.
    step = fixedStep();
    engineSetDeltaTime(step);
  }
  gameSchedulerUpdate(scheduler, step);
}

void restoreFrameRate(bool alsoDeltaTime) {
  if (bot.intervalToRestore == 0.0) return;
  setFrameInterval(bot.intervalToRestore, "Restoring the frame rate");
  if (alsoDeltaTime) engineSetDeltaTime(static_cast<float>(bot.intervalToRestore));
}
