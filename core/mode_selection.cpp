#include "core/mode_selection.h"

#include <memory>
#include <string>

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/frame_interval.h"
#include "host/engine.h"

namespace {

// A Replay with no inputs under the director's present frame interval and time scale.
std::unique_ptr<Replay> replayAtEngineRate(std::string name) {
  auto replay = std::make_unique<Replay>();
  replay->frameInterval = static_cast<float>(frameInterval());
  replay->speed = engineGetTimeScale();
  replay->name = std::move(name);
  return replay;
}

}  // namespace

void selectDisabledMode() {
  bot.mode = BotMode::Disabled;
  if (bot.intervalToRestore != 0.0) setFrameInterval(bot.intervalToRestore, "Disable");
}

void selectRecordMode() {
  bot.mode = BotMode::Record;
  if (bot.levelActive && !bot.currentReplay)
    bot.currentReplay = replayAtEngineRate(bot.currentLevel ? levelName(bot.currentLevel) : std::string());
  if (!bot.currentReplay) return;
  bot.currentReplay->positionMode = false;
  if (bot.levelActive && !bot.currentReplay->inputs.empty()) truncateInputs(*bot.currentReplay, bot.frameCounter);
}

void selectPlaybackMode() {
  // A Replay whose numbers cannot time a frame is refused: the mode and the Replay stay.
  std::unique_ptr<Replay> made = bot.currentReplay ? nullptr : replayAtEngineRate("No Replay Loaded");
  if (!acceptReplayTiming(made ? *made : *bot.currentReplay, "Playback")) return;
  if (made) bot.currentReplay = std::move(made);
  bot.mode = BotMode::Playback;
  if (bot.levelActive) applyFrameStep(fixedStep(), "Playback");
  bot.intervalToRestore = frameInterval();
}
