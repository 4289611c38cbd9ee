#pragma once
// A replay file of any format as dava-replay sees it: the bot's Replay, plus what was found in
// the bytes on the way (for `info`) and, for GDR files, their bytes (for lossless GDR to GDR
// conversion).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "tools/gdr.h"
#include "tools/replay_format.h"

struct ReplayDocument {
  std::string path;              // as given on the command line
  ReplayFormat format{};         // from the path's extension
  Replay replay;                 // named after the file (or GDR level.name); positionMode for positions
  uint64_t fileSize = 0;         // bytes
  // The bot's own formats (.qfr, .dava):
  size_t partialTailBytes = 0;   // bytes after the last whole 6-byte record, (size - 8) % 6
  bool partialTailKept = false;  // the reader turned that tail into a last input
  size_t oddFlagRecords = 0;     // records whose flag bytes are not "0"/"1": writing changes them
  // GDR files:
  GdrJson gdr;                   // the object without its inputs; null for the bot's own formats
  std::vector<uint8_t> gdrBytes; // the file's bytes, for GDR to GDR conversion
  bool exactHeader = false;      // header floats from the raw bits under "dava"
  size_t otherButtonInputs = 0;  // inputs of buttons other than jump, skipped
};

// Reads and decodes the file; throws std::runtime_error ("PATH: reason") when it cannot be read
// or is not a replay of its extension's format.
ReplayDocument loadReplayDocument(const std::string& path);

// The file bytes of the document's replay in `format`. GDR to GDR keeps the object as read,
// unknown keys included. Throws when the replay cannot be held by the format: a position replay
// has no frames for a .qfr, and a frame replay no positions for a .dava. Anything lost on the
// way (a partial record, odd flag bytes, other buttons) is added to `warnings`.
std::string encodeReplayAs(const ReplayDocument& document, ReplayFormat format, std::vector<std::string>& warnings);

// convert IN OUT: loads IN and writes OUT whole or not at all; returns the warnings.
std::vector<std::string> convertReplayFile(const std::string& inPath, const std::string& outPath);
