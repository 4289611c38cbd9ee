/*
 * Defines the shared bot object and the helpers around its current replay. replayTime and
 * currentTime choose their unit by the same test, so playback can compare them directly.
 */
#include "core/bot_state.h"

#include "core/frame_interval.h"

BotState bot;

float replayTime(const Input& input) {
  const bool byPosition = bot.currentReplay && bot.currentReplay->positionMode;
  return byPosition ? input.xPosition : static_cast<float>(input.frame);
}

float currentTime() {
  const bool byPosition = bot.currentReplay && bot.currentReplay->positionMode;
  // Before a player is known, the position clock reads 0.
  if (byPosition) return bot.playerOne ? playerX(bot.playerOne) : 0.0f;
  return static_cast<float>(bot.frameCounter);
}

void recordInput(bool pressed, bool playerFlag) {
  if (!bot.currentReplay) return;
  // Stamped with the frame counter, even in position mode.
  bot.currentReplay->inputs.push_back(makeInput(bot.frameCounter, pressed, playerFlag));
}

std::unique_ptr<Replay> makeLevelReplay(float speed) {
  auto replay = std::make_unique<Replay>();
  replay->frameInterval = static_cast<float>(frameInterval());
  replay->speed = speed;
  if (bot.currentLevel) replay->name = levelName(bot.currentLevel);
  return replay;
}
