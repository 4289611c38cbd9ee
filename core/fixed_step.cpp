#include "core/fixed_step.h"

#include <cmath>

#include "core/bot_state.h"
#include "host/engine.h"
#include "host/game_functions.h"

float fixedStep() {
  if (!bot.currentReplay) return 0.0f;
  // Stored through a volatile float so that the x87 product is rounded to single precision:
  // the step and its widened double must be the same value wherever they are used.
  volatile float step = bot.currentReplay->speed * bot.currentReplay->frameInterval;
  return step;
}

bool fixedStepUsable() {
  const float step = fixedStep();
  return std::isfinite(step) && step > 0.0f;
}

bool stepLocked() {
  if (!bot.levelActive || !bot.currentReplay) return false;
  const bool locksMode = bot.mode == BotMode::Record ||
                         (bot.mode == BotMode::Playback && !bot.inaccuratePlayback);
  return locksMode && fixedStepUsable();
}

void DAVA_THISCALL onSchedulerUpdate(void* scheduler, float step) {
  if (stepLocked()) {
    step = fixedStep();
    engineSetDeltaTime(step);
  }
  gameSchedulerUpdate(scheduler, step);
}

void restoreFrameRate(bool alsoDeltaTime) {
  if (bot.intervalToRestore == 0.0) return;
  engineSetAnimationInterval(bot.intervalToRestore);
  if (alsoDeltaTime) engineSetDeltaTime(static_cast<float>(bot.intervalToRestore));
}
