/*
 * Saves the current replay under a typed name and proposes names for edited copies. The save
 * itself is saveReplay, which takes the file name from the replay, so the new name goes in first
 * and the old one is put back on failure.
 */
#include "core/replay_save_as.h"

#include <utility>

#include "core/bot_state.h"
#include "core/replay_operations.h"
#include "core/status_line.h"
#include "files/replay_files.h"

SaveAsOutcome saveReplayAs(const std::string& name, bool replace) {
  if (!bot.currentReplay) {
    sayFailed("Save as: there is no replay to save");
    return SaveAsOutcome::Failed;
  }
  if (name.empty()) {
    sayFailed("Save as: type the name to save the replay under first");
    return SaveAsOutcome::Failed;
  }
  // Asked before the rename, so Exists leaves the replay untouched.
  if (!replace && replayFileExists(name, ".qfr")) return SaveAsOutcome::Exists;
  Replay& replay = *bot.currentReplay;
  std::string previous = replay.name;
  replay.name = name;
  if (saveReplay()) return SaveAsOutcome::Saved;
  replay.name = std::move(previous);
  return SaveAsOutcome::Failed;
}

std::string unusedEditedName(const std::string& name) {
  const std::string base = name + " edited";
  std::string candidate = base;
  for (int number = 2; replayFileExists(candidate, ".qfr") && number < 10000; ++number)
    candidate = base + " " + std::to_string(number);
  return candidate;
}
