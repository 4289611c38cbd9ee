#pragma once
// The replay formats dava-replay reads and writes, told apart by the file name's extension (or,
// for standard input and output, by --format).
#include <optional>
#include <string>

enum class ReplayFormat {
  FrameReplay,     // ".qfr": the bot's own file, inputs timed by frame
  PositionReplay,  // ".dava": inputs timed by player one's x position
  GdrJson,         // ".gdr.json": GDR 1, the shared replay object as JSON
  GdrMsgpack,      // ".gdr": the same object as MessagePack
  Gdr2,            // ".gdr2": GDR 2, the shared binary layout
};

// Every format, in the order the tool lists them.
constexpr ReplayFormat allReplayFormats[] = {ReplayFormat::FrameReplay, ReplayFormat::PositionReplay,
                                             ReplayFormat::GdrJson, ReplayFormat::GdrMsgpack, ReplayFormat::Gdr2};

// The format named by the path's extension (compared without regard to case), or nothing.
std::optional<ReplayFormat> formatOfPath(const std::string& path);

// The format of `path`; throws std::runtime_error naming the known extensions when it has none.
ReplayFormat requireFormatOfPath(const std::string& path);

// The format named on the command line: an extension with or without its dot ("qfr", ".gdr2").
std::optional<ReplayFormat> formatOfName(const std::string& name);

// "frame replay (.qfr)" and so on, for messages and reports; "qfr" and so on, for --format.
const char* formatDescription(ReplayFormat format);
const char* formatName(ReplayFormat format);
bool isGdr(ReplayFormat format);

// Every format's extension for a sentence, the last after `conjunction`: ".qfr, .dava, .gdr.json,
// .gdr and .gdr2"; and every format's name as --format takes it: "qfr, dava, gdr.json, gdr, gdr2".
std::string formatExtensions(const char* conjunction);
std::string formatNames();

// The file name without folder and without the format's extension: the Replay's name.
std::string replayNameOfPath(const std::string& path);
