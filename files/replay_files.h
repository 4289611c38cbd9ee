#pragma once
// The replays folder and the operations through which replay files meet the user.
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

// Renames the current Replay and empties the overlay's override field.
void overrideReplayName(const char* text);

// Run first by onFinishLevel: saves a finished recording or a played position replay.
void saveOnLevelComplete();

// Shows the replays folder in the shell.
void openReplaysFolder();
