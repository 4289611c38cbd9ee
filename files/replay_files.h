#pragma once
// The replay files and the replays folder: reading and writing Replays, knowing nothing of the
// bot that uses them. The operations on the bot's current Replay are in core/replay_operations.h.
#include <memory>
#include <optional>
#include <string>

#include "replay/replay.h"

// True when the folder "replays" exists afterwards.
bool ensureReplaysFolder();

// "replays\" + name + extension, or nothing when the name is not one file name in the folder.
std::optional<std::string> replayFilePath(const std::string& name, const char* extension);

// True when "replays\" + name + extension is there (a file or anything else of that name).
bool replayFileExists(const std::string& name, const char* extension);

// Writes `replay` to its ".qfr" file; clears its positionMode first, even when nothing can be
// written. A write that fails leaves the previous file as it was, returns false and puts in
// `why` what failed, as the end of a sentence ("... was not saved: WHY"); `why` stays empty when
// there was no memory to say more.
bool saveReplayFile(Replay& replay, std::string& why);

// A Replay named `name` read from "replays\" + name + ".qfr" / ".dava", or nullptr. The extension
// may be given as a file has it ("run" and ".QFR" for the file "run.QFR"). When a file of that
// name is there but cannot be read, `why` (when given) says why, as the end of a sentence.
std::unique_ptr<Replay> loadFrameReplay(const std::string& name, const char* extension = ".qfr",
                                        std::string* why = nullptr);
std::unique_ptr<Replay> loadPositionReplay(const std::string& name, const char* extension = ".dava",
                                           std::string* why = nullptr);

// Shows the replays folder in the shell.
void openReplaysFolder();
