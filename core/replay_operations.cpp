#include "core/replay_operations.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/frame_interval.h"
#include "core/gdr_import.h"
#include "core/mended_name.h"
#include "core/status_line.h"
#include "files/replay_files.h"
#include "gdr/gdr_replay.h"
#include "platform/os_files.h"

namespace {

// The interval to put back is taken before a replay can impose its own; during a playback the
// one taken earlier still stands.
void keepIntervalToRestore() {
  if (bot.mode != BotMode::Playback) bot.intervalToRestore = frameInterval();
}

// A frame replay becomes the current one; the mode stays as it was. False when its header is
// refused (the console and the status line say why).
bool takeFrameReplay(std::unique_ptr<Replay> replay) {
  if (!acceptReplayTiming(*replay, "Import")) return false;
  keepIntervalToRestore();
  bot.currentReplay = std::move(replay);
  return true;
}

// A position replay plays at once: the mode switches to Playback and, inside a level, the
// replay's step applies now.
bool takePositionReplay(std::unique_ptr<Replay> replay) {
  if (!acceptReplayTiming(*replay, "Import")) return false;
  keepIntervalToRestore();
  bot.mode = BotMode::Playback;
  bot.currentReplay = std::move(replay);
  if (bot.levelActive) applyFrameStep(fixedStep(), "Import");
  return true;
}

// What a look for one replay file gave.
struct ReplayFound {
  std::unique_ptr<Replay> replay;  // nullptr: no file, or nothing in it to play
  bool refused = false;            // a file was there but could not be read; the console says why
  std::string file;                // the file it came from, "replays\NAME.EXT"
};
// A file of the bot's own formats; one that is there but cannot be read is refused with its reason.
template <std::unique_ptr<Replay> (*load)(const std::string&, const char*, std::string*)>
ReplayFound ownFile(const std::string& name, const char* extension) {
  std::string why;
  ReplayFound found{load(name, extension, &why), !why.empty(), "replays\\" + name + extension};
  if (found.refused) sayFailed("Import: replays\\%s%s: not read: %s", name.c_str(), extension, why.c_str());
  return found;
}
template <GdrFormat format>
ReplayFound gdrFile(const std::string& name, const char* extension) {
  GdrImport gdr = importGdrReplay(name, extension, format);
  return {std::move(gdr.replay), gdr.refused, "replays\\" + name + extension};
}

// The forms that import knows, in the order in which a name without their extensions is looked
// for; the frame replay first.
struct ReplayForm {
  const char* extension;
  ReplayFound (*find)(const std::string& name, const char* extension);
};
constexpr ReplayForm replayForms[] = {{".qfr", ownFile<loadFrameReplay>},
                                      {".dava", ownFile<loadPositionReplay>},
                                      {".gdr2", gdrFile<GdrFormat::Gdr2>},
                                      {".gdr", gdrFile<GdrFormat::Msgpack>},
                                      {".gdr.json", gdrFile<GdrFormat::Json>}};

// The form whose extension ends the name, compared without regard to ASCII case as Windows
// compares file names; nullptr when none does.
const ReplayForm* formTypedIn(const std::string& name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const ReplayForm& form : replayForms) {
    const size_t length = std::strlen(form.extension);
    if (name.size() >= length && std::equal(name.end() - static_cast<std::ptrdiff_t>(length), name.end(),
                                            form.extension, [&](char a, char b) { return lower(a) == b; }))
      return &form;
  }
  return nullptr;
}

}  // namespace

bool saveReplay() {
  if (!bot.currentReplay) return false;
  settleMendedName();
  const Replay& replay = *bot.currentReplay;
  std::string why;
  if (saveReplayFile(*bot.currentReplay, why)) {
    // The file's path names it on the line; with no memory left for that text, the replay's name does.
    std::optional<std::string> path;
    try {
      path = replayFilePath(replay.name, ".qfr");  // one, since it was written
    } catch (const std::bad_alloc&) {
    }
    sayDone("saved %s: %lu %s", path ? path->c_str() : replay.name.c_str(),
            static_cast<unsigned long>(replay.inputs.size()), replay.inputs.size() == 1 ? "input" : "inputs");
    return true;
  }
  sayFailed("Dava: the replay \"%s\" was not saved: %s", replay.name.c_str(),
            why.empty() ? "there is no memory for the save" : why.c_str());
  return false;
}

void importReplay(const char* name) {
  const std::string wanted = name ? name : "";
  ReplayFound found;
  if (const ReplayForm* form = formTypedIn(wanted)) {
    const size_t stem = wanted.size() - std::strlen(form->extension);
    found = form->find(wanted.substr(0, stem), wanted.c_str() + stem);
    // A frame replay is named without its extension, so that its save replaces the file it came
    // from; any other form keeps the whole name, so that its save writes a frame replay of that
    // name and never one the player did not name (as "run.qfr" beside "run.gdr").
    if (found.replay && form != &replayForms[0]) found.replay->name = wanted;
  } else {
    for (const ReplayForm& form : replayForms)
      if ((found = form.find(wanted, form.extension)).replay || found.refused) break;
  }
  if (found.replay) {
    const Replay& replay = *found.replay;
    const size_t count = replay.inputs.size();
    const double rate = recognisableFrameRate(replay);
    const bool taken =
        replay.positionMode ? takePositionReplay(std::move(found.replay)) : takeFrameReplay(std::move(found.replay));
    if (taken)
      sayDone("imported %s: %lu %s, %.10g fps", found.file.c_str(), static_cast<unsigned long>(count),
              count == 1 ? "input" : "inputs", rate);
    return;
  }
  if (!found.refused) sayFailed("Import: no replay \"%s\" in the replays folder", wanted.c_str());
  osShowMessage(found.refused ? "Replay file could not be read (see the console)" : "Replay file not found", "ERROR");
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
