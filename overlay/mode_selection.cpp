/*
 * Switches the bot to Disabled, Record or Playback, setting bot.mode first and then adjusting the
 * current Replay or the engine's animation interval. Record and Playback create an empty Replay
 * when there is none, Record only inside a level. The calls share bot.intervalToRestore, which
 * Playback stores and Disabled applies unless it is 0.
 */
#include "overlay/mode_selection.h"

#include <memory>
#include <string>

#include "core/bot_state.h"
#include "host/engine.h"

namespace {

// A Replay with no inputs under the director's present frame interval and time scale.
std::unique_ptr<Replay> replayAtEngineRate(std::string name) {
  auto replay = std::make_unique<Replay>();
  replay->frameInterval = static_cast<float>(engineGetAnimationInterval());
  replay->speed = engineGetTimeScale();
  replay->name = std::move(name);
  return replay;
}

}  // namespace

void selectDisabledMode() {
  bot.mode = BotMode::Disabled;
  if (bot.intervalToRestore != 0.0) engineSetAnimationInterval(bot.intervalToRestore);
}

void selectRecordMode() {
  bot.mode = BotMode::Record;
  if (bot.levelActive && !bot.currentReplay)
    bot.currentReplay = replayAtEngineRate(bot.currentLevel ? levelName(bot.currentLevel) : std::string());
  // Outside a level none was created, so the pointer can still be null here.
  if (!bot.currentReplay) return;
  bot.currentReplay->positionMode = false;
  if (bot.levelActive && !bot.currentReplay->inputs.empty())
    truncateInputs(*bot.currentReplay, bot.frameCounter);
}

void selectPlaybackMode() {
  bot.mode = BotMode::Playback;
  if (!bot.currentReplay) bot.currentReplay = replayAtEngineRate("No Replay Loaded");
  if (bot.levelActive) {
    // Speed 0.5 with a frame interval of 1/60 s gives a step of 1/120 s.
    const float step = bot.currentReplay->speed * bot.currentReplay->frameInterval;
    engineSetAnimationInterval(static_cast<double>(step));
  }
  bot.intervalToRestore = engineGetAnimationInterval();
}
