#include "core/replay_operations.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/frame_interval.h"
#include "core/gdr_import.h"
#include "files/replay_files.h"
#include "host/console_line.h"
#include "platform/os_files.h"

namespace {

// The interval to put back is taken before a replay can impose its own; during a playback the
// one taken earlier still stands.
void keepIntervalToRestore() {
  if (bot.mode != BotMode::Playback) bot.intervalToRestore = frameInterval();
}

// A frame replay becomes the current one; the mode stays as it was.
void takeFrameReplay(std::unique_ptr<Replay> replay) {
  if (!acceptReplayTiming(*replay, "Import")) return;
  keepIntervalToRestore();
  bot.currentReplay = std::move(replay);
}

// A position replay plays at once: the mode switches to Playback and, inside a level, the
// replay's step applies now.
void takePositionReplay(std::unique_ptr<Replay> replay) {
  if (!acceptReplayTiming(*replay, "Import")) return;
  keepIntervalToRestore();
  bot.mode = BotMode::Playback;
  bot.currentReplay = std::move(replay);
  if (bot.levelActive) applyFrameStep(fixedStep(), "Import");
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
  if (auto replay = loadFrameReplay(wanted)) return takeFrameReplay(std::move(replay));
  if (auto replay = loadPositionReplay(wanted)) return takePositionReplay(std::move(replay));
  GdrImport gdr = importGdrReplay(wanted);
  if (gdr.replay && gdr.replay->positionMode) return takePositionReplay(std::move(gdr.replay));
  if (gdr.replay) return takeFrameReplay(std::move(gdr.replay));
  osShowMessage(gdr.refused ? "Replay file could not be read (see the console)" : "Replay file not found", "ERROR");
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
