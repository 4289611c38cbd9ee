#pragma once
// The replay formats dava-replay reads and writes, told apart by the file name's extension.
#include <optional>
#include <string>

enum class ReplayFormat {
  FrameReplay,     // ".qfr": the bot's own file, inputs timed by frame
  PositionReplay,  // ".dava": inputs timed by player one's x position; the bot only reads it
  GdrJson,         // ".gdr.json": the shared GDR replay object as JSON
  GdrMsgpack,      // ".gdr": the same object as MessagePack
};

// The format named by the path's extension (compared without regard to case), or nothing.
std::optional<ReplayFormat> formatOfPath(const std::string& path);

// The format of `path`; throws std::runtime_error naming the known extensions when it has none.
ReplayFormat requireFormatOfPath(const std::string& path);

// "frame replay (.qfr)" and so on, for messages and reports.
const char* formatDescription(ReplayFormat format);
bool isGdr(ReplayFormat format);

// The file name without folder and without the format's extension: the Replay's name.
std::string replayNameOfPath(const std::string& path);
