#include "core/replay_operations.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/frame_interval.h"
#include "files/replay_files.h"
#include "host/console_line.h"
#include "platform/os_files.h"

namespace {

// The interval to put back is taken before a replay can impose its own; during a playback the
// one taken earlier still stands.
void keepIntervalToRestore() {
  if (bot.mode != BotMode::Playback) bot.intervalToRestore = frameInterval();
}

}  // namespace

void saveReplay() {
  if (!bot.currentReplay) return;
  std::string why;
  if (saveReplayFile(*bot.currentReplay, why)) return;
  consoleLine("the replay \"%s\" was not saved: %s", bot.currentReplay->name.c_str(),
              why.empty() ? "there is no memory for the save" : why.c_str());
}

void importReplay(const char* name) {
  const std::string wanted = name ? name : "";
  if (auto replay = loadFrameReplay(wanted)) {
    if (!acceptReplayTiming(*replay, "Import")) return;
    keepIntervalToRestore();
    bot.currentReplay = std::move(replay);
    return;
  }
  if (auto replay = loadPositionReplay(wanted)) {
    if (!acceptReplayTiming(*replay, "Import")) return;
    keepIntervalToRestore();
    bot.mode = BotMode::Playback;
    bot.currentReplay = std::move(replay);
    if (bot.levelActive) applyFrameStep(fixedStep(), "Import");
    return;
  }
  osShowMessage("Replay file not found", "ERROR");
}

void overrideReplayName(const char* text) {
  if (bot.currentReplay) bot.currentReplay->name = text ? text : "";
}

void overrideReplayName(char* field, size_t size) {
  if (!bot.currentReplay || !field) return;
  bot.currentReplay->name.assign(field, std::find(field, field + size, '\0'));  // before emptying it
  std::memset(field, 0, size);
}

void saveOnLevelComplete() {
  if (!bot.currentReplay) return;
  if (bot.currentReplay->positionMode || bot.mode == BotMode::Record) saveReplay();
}
