#include "tools/replay_document.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "replay/replay_codec.h"
#include "tools/file_io.h"

namespace {

constexpr size_t headerSize = 8;  // frameInterval, speed
constexpr size_t recordSize = 6;  // a 4-byte time, then the pressed and playerFlag bytes

// The .dava layout is the .qfr layout with the x position's bits where the frame goes, so the
// bot's one writer serves both: each frame is given the bits of its input's x.
std::vector<uint8_t> encodePositionReplay(const Replay& replay) {
  Replay asFrames;
  asFrames.frameInterval = replay.frameInterval;
  asFrames.speed = replay.speed;
  asFrames.inputs = replay.inputs;
  for (Input& input : asFrames.inputs) input.frame = std::bit_cast<int32_t>(input.xPosition);
  return encodeFrameReplay(asFrames);
}

std::vector<uint8_t> encodeOwnFormat(const Replay& replay, ReplayFormat format) {
  return format == ReplayFormat::PositionReplay ? encodePositionReplay(replay) : encodeFrameReplay(replay);
}

std::string plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

void loadOwnFormat(ReplayDocument& document, const std::vector<uint8_t>& bytes) {
  if (bytes.size() < headerSize)
    throw std::runtime_error(document.path + ": too short for a replay (" + plural(bytes.size(), "byte") +
                             "; the header alone is 8)");
  const bool positions = document.format == ReplayFormat::PositionReplay;
  auto decoded = positions ? decodePositionReplay(bytes.data(), bytes.size()) : decodeFrameReplay(bytes.data(), bytes.size());
  if (decoded) {
    decoded->name = std::move(document.replay.name);
    document.replay = std::move(*decoded);
  } else {
    // A header without records: the bot loads nothing from it, but its header is still worth
    // showing and converting.
    std::memcpy(&document.replay.frameInterval, bytes.data(), 4);
    std::memcpy(&document.replay.speed, bytes.data() + 4, 4);
    document.replay.positionMode = positions;
  }
  const size_t wholeRecords = (bytes.size() - headerSize) / recordSize;
  document.partialTailBytes = (bytes.size() - headerSize) % recordSize;
  document.partialTailKept = document.replay.inputs.size() > wholeRecords;

  // Writing the replay again gives the bytes the bot would write; records that differ hold flag
  // bytes other than "0"/"1" (the header and times are copied bit for bit).
  const std::vector<uint8_t> rewritten = encodeOwnFormat(document.replay, document.format);
  for (size_t i = 0; i < std::min(wholeRecords, document.replay.inputs.size()); ++i) {
    const size_t at = headerSize + recordSize * i;
    if (std::memcmp(rewritten.data() + at, bytes.data() + at, recordSize) != 0) ++document.oddFlagRecords;
  }
}

void loadGdr(ReplayDocument& document, std::vector<uint8_t> bytes) {
  try {
    GdrReplay read = readGdr(bytes, document.format);
    if (read.replay.name.empty()) read.replay.name = document.replay.name;
    document.replay = std::move(read.replay);
    document.gdr = std::move(read.metadata);
    document.exactHeader = read.exactHeader;
    document.otherButtonInputs = read.otherButtonInputs;
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(document.path + ": " + error.what());
  }
  document.gdrBytes = std::move(bytes);
}

}  // namespace

ReplayDocument loadReplayDocument(const std::string& path) {
  ReplayDocument document;
  document.path = path;
  document.format = requireFormatOfPath(path);
  std::vector<uint8_t> bytes = readWholeFile(path);
  document.fileSize = bytes.size();
  document.replay.name = replayNameOfPath(path);
  if (bytes.empty()) throw std::runtime_error(path + ": empty file");
  if (isGdr(document.format)) loadGdr(document, std::move(bytes));
  else loadOwnFormat(document, bytes);
  return document;
}

std::string encodeReplayAs(const ReplayDocument& document, ReplayFormat format, std::vector<std::string>& warnings) {
  const Replay& replay = document.replay;
  if (document.partialTailBytes != 0)
    warnings.push_back(document.path + ": partial trailing record of " + plural(document.partialTailBytes, "byte") +
                       (document.partialTailKept ? " kept as the last input" : " dropped"));
  if (document.oddFlagRecords != 0)
    warnings.push_back(document.path + ": " + plural(document.oddFlagRecords, "record") +
                       " with flag bytes other than \"0\"/\"1\" written as \"1\" (true)");

  if (isGdr(format)) {
    if (isGdr(document.format)) return encodeGdr(parseGdr(document.gdrBytes, document.format), format);
    return encodeGdr(gdrFromReplay(replay), format);
  }
  if (document.otherButtonInputs != 0)
    warnings.push_back(document.path + ": " + plural(document.otherButtonInputs, "input") +
                       " of buttons other than jump left out (the bot has only jump)");
  if (replay.inputs.empty()) warnings.push_back("no inputs: the bot loads nothing from a file holding only the header");

  std::vector<uint8_t> bytes;
  if (format == ReplayFormat::FrameReplay) {
    if (replay.positionMode)
      throw std::runtime_error(document.path + ": a position replay (inputs timed by x position) has no frames for a "
                               ".qfr until the bot has played it; convert it to .dava or GDR");
    bytes = encodeFrameReplay(replay);
  } else {
    if (!replay.positionMode)
      throw std::runtime_error(document.path + ": a frame replay has no x positions for a .dava; convert it to .qfr or GDR");
    bytes = encodePositionReplay(replay);
  }
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> convertReplayFile(const std::string& inPath, const std::string& outPath) {
  const ReplayFormat outFormat = requireFormatOfPath(outPath);
  const ReplayDocument document = loadReplayDocument(inPath);
  std::vector<std::string> warnings;
  writeWholeFile(outPath, encodeReplayAs(document, outFormat, warnings));
  return warnings;
}
