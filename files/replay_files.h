#pragma once
// The replays folder and the operations through which replay files meet the user.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "replay/replay.h"

// True when the folder "replays" exists afterwards.
bool ensureReplaysFolder();

// "replays\" + name + extension, or nothing when the name is not one file name in the folder.
std::optional<std::string> replayFilePath(const std::string& name, const char* extension);

// Writes the current Replay to its ".qfr" file; clears its positionMode first.
void saveReplay();

// A Replay read from "replays\" + name + ".qfr" / ".dava", or nullptr.
std::unique_ptr<Replay> loadFrameReplay(const std::string& name);
std::unique_ptr<Replay> loadPositionReplay(const std::string& name);

// Import by name: frame file first, then position file, else the "Replay file not found" box.
void importReplay(const char* name);

// Renames the current Replay to `text`; without a current Replay nothing changes.
void overrideReplayName(const char* text);
// The same from a text field of `size` bytes (such as the overlay's override field), which is
// emptied after the rename; without a current Replay neither changes.
void overrideReplayName(char* field, size_t size);
template <size_t size>
void overrideReplayName(char (&field)[size]) {
  overrideReplayName(field, size);
}

// Run first by onFinishLevel: saves a finished recording or a played position replay.
void saveOnLevelComplete();

// Shows the replays folder in the shell.
void openReplaysFolder();
