#pragma once
// A replay file of any format as dava-replay sees it: the bot's Replay, plus what was found in
// the bytes on the way (for `info`) and, for GDR files, the file's other fields and the inputs
// of buttons other than jump and another writer's data in inputs (so that GDR to GDR conversion
// keeps them).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gdr/gdr_replay.h"
#include "replay/replay.h"
#include "tools/replay_format.h"

struct ReplayDocument {
  std::string path;       // as given on the command line; "-" for standard input
  ReplayFormat format{};  // from the path's extension or --format
  Replay replay;          // named after the file (or GDR level name); positionMode for positions
  uint64_t fileSize = 0;  // bytes
  // The bot's own formats (.qfr, .dava):
  size_t partialTailBytes = 0;    // bytes after the last whole 6-byte record, (size - 8) % 6
  size_t oddFlagRecords = 0;      // records whose flag bytes are not "0"/"1": writing changes them
  size_t firstOddFlagRecord = 0;  // the first of them, and its two flag bytes
  uint8_t firstOddFlags[2] = {};
  // GDR files:
  GdrInfo gdr;                             // the fields besides the inputs
  std::vector<GdrOtherInput> otherInputs;  // inputs of buttons other than jump
  std::vector<GdrInputExtra> inputExtras;  // another writer's data in inputs
  std::vector<std::string> notes;          // what reading left out or could not take as it was
  bool exactHeader = false;                // header floats from Dava's own extension
};

// Reads and decodes the file ("-": standard input, which needs `format`); throws
// std::runtime_error ("PATH: reason") when it cannot be read or is not a replay of its format.
// This is the one way the tool's commands read a replay of any format.
ReplayDocument loadReplayDocument(const std::string& path, std::optional<ReplayFormat> format = std::nullopt);

// Refuses, with std::runtime_error ("PATH: reason"), a file the bot would refuse or read as what
// it does not hold: a header that cannot time a frame (as the bot's import refuses it) or flag
// bytes other than "0" and "1" (which the bot takes as true). With `force` the header is said in
// `warnings` instead, and flag bytes are left to writeReplayAs, which says how it writes them.
void refuseWhatTheBotWouldNotRead(const ReplayDocument& document, bool force, std::vector<std::string>& warnings);

// Writes the document's replay to `outPath` ("-": standard output) in `format`, whole or not at
// all. Throws when the replay cannot be held by the format: a position replay has no frames for
// a .qfr, and a frame replay no positions for a .dava. Anything lost or reordered on the way is
// added to `warnings`. The document is unchanged afterwards.
void writeReplayAs(ReplayDocument& document, const std::string& outPath, ReplayFormat format,
                   std::vector<std::string>& warnings);

// convert IN OUT: loads IN, refuses what the bot would not read unless `force`, and writes OUT
// whole or not at all; returns the warnings. Formats come from the names' extensions unless given.
std::vector<std::string> convertReplayFile(const std::string& inPath, const std::string& outPath,
                                           std::optional<ReplayFormat> inFormat = std::nullopt,
                                           std::optional<ReplayFormat> outFormat = std::nullopt, bool force = false);
