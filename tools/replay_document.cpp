/*
 * Turns a replay file of any supported format into one ReplayDocument, and writes such a document
 * out in a chosen format. Loading settles the format first, reads the whole file, then passes the
 * bytes either to the reader of the bot's own layout (an 8-byte header, then 6-byte records) or to
 * the GDR reader. Both fill the same document and also note what a later write would drop or
 * change. Converting runs loading, refusal and writing in that order, the last two sharing one
 * list of warnings. Both writers send their bytes to a ByteSink supplied by writeFileThrough.
 */
#include "tools/replay_document.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "gdr/gdr_codecs.h"
#include "host/game_build.h"
#include "platform/os_memory.h"
#include "replay/replay_codec.h"
#include "tools/file_io.h"

namespace {

constexpr size_t headerSize = 8;  // frameInterval, speed
constexpr size_t recordSize = 6;  // a 4-byte time, then the pressed and playerFlag bytes

std::string plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Whatever is neither JSON nor MessagePack comes out as Gdr2, the bot's own formats included, so
// callers check isGdr first.
GdrFormat gdrFormatOf(ReplayFormat format) {
  return format == ReplayFormat::GdrJson      ? GdrFormat::Json
         : format == ReplayFormat::GdrMsgpack ? GdrFormat::Msgpack
                                              : GdrFormat::Gdr2;
}

// Relies on path, format and replay.name being set already. The flag bytes are examined in the raw
// bytes, because the decoded inputs hold only true or false.
void loadOwnFormat(ReplayDocument& document, const std::vector<uint8_t>& bytes) {
  if (bytes.size() < headerSize)
    throw std::runtime_error(document.path + ": too short for a replay (" + plural(bytes.size(), "byte") +
                             "; the header alone is 8)");
  const bool positions = document.format == ReplayFormat::PositionReplay;
  auto decoded = positions ? decodePositionReplay(bytes.data(), bytes.size(), osAdviseFreshBlock)
                           : decodeFrameReplay(bytes.data(), bytes.size(), osAdviseFreshBlock);
  if (decoded) {
    // The next step replaces the whole Replay, so the name taken from the path has to be carried
    // over first.
    decoded->name = std::move(document.replay.name);
    document.replay = std::move(*decoded);
  } else {
    // A header without records: the bot loads nothing from it, but its header is still worth
    // showing and converting.
    std::memcpy(&document.replay.frameInterval, bytes.data(), 4);
    // The size check at the top guarantees these 8 bytes, so neither copy can read past the end.
    std::memcpy(&document.replay.speed, bytes.data() + 4, 4);
    document.replay.positionMode = positions;
  }
  // For a 23-byte file, (23 - 8) % 6 gives 3 bytes left over after two whole records.
  document.partialTailBytes = (bytes.size() - headerSize) % recordSize;
  // The reader takes any flag byte other than "0" as true; writing stores "1".
  const auto isFlag = [](uint8_t byte) { return byte == '0' || byte == '1'; };
  // Starts at the first record's pressed byte, 8 + 4 = 12, and goes from record to record. A
  // partial tail is at most 5 bytes, so its playerFlag byte is missing and the bound leaves it
  // out: with 23 bytes, offsets 12 and 18 are examined and 24 ends the loop.
  for (size_t at = headerSize + 4; at + 2 <= bytes.size(); at += recordSize) {
    if (isFlag(bytes[at]) && isFlag(bytes[at + 1])) continue;
    // The count is tested before it goes up, so the details are stored for the first odd record
    // alone.
    if (!document.oddFlagRecords++) {
      // Counts records from 0; the division discards the 4 time bytes, so offset 18 gives (18 - 8)
      // / 6 = 1.
      document.firstOddFlagRecord = (at - headerSize) / recordSize;
      document.firstOddFlags[0] = bytes[at];
      document.firstOddFlags[1] = bytes[at + 1];
    }
  }
}

// A byte as a message shows it: 'x' when it is printable ASCII, else 0x00.
std::string byteText(uint8_t byte) {
  // The longest text, such as 0xFF, takes four characters and the terminator.
  char text[8];
  std::snprintf(text, sizeof text, byte >= 0x20 && byte < 0x7F ? "'%c'" : "0x%02X", byte);
  return text;
}

void loadGdr(ReplayDocument& document, const std::vector<uint8_t>& bytes) {
  try {
    GdrReplay read = readGdr(bytes.data(), bytes.size(), gdrFormatOf(document.format));
    // A name held in the file wins; the one taken from the path only fills a gap.
    if (read.replay.name.empty()) read.replay.name = document.replay.name;
    document.replay = std::move(read.replay);
    document.gdr = std::move(read.info);
    document.otherInputs = std::move(read.otherInputs);
    document.inputExtras = std::move(read.inputExtras);
    document.notes = std::move(read.notes);
    document.exactHeader = read.exactHeader;
  } catch (const GdrError& error) {
    // Rethrown as std::runtime_error with the path in front, the form in which loadOwnFormat
    // reports its errors too.
    throw std::runtime_error(document.path + ": " + error.what());
  }
}

// The bot's two formats, record by record through a small buffer: the .qfr by the bot's own
// writer, the .dava with each input's x bits where the frame goes.
void writeOwnFormat(const Replay& replay, bool positions, ByteSink sink) {
  std::vector<uint8_t> buffer(headerSize + recordSize * 8192);
  if (!positions) {
    FrameReplayWriter writer{&replay};
    // Each part overwrites the buffer from its start, so it must reach the sink before the next
    // call; a part of zero bytes ends the loop.
    while (const size_t produced = writeFrameReplayPart(writer, buffer.data(), buffer.size()))
      sink.put(sink.context, reinterpret_cast<const char*>(buffer.data()), produced);
    return;
  }
  std::memcpy(buffer.data(), &replay.frameInterval, 4);
  std::memcpy(buffer.data() + 4, &replay.speed, 4);
  // The header waits in the buffer with the first records, so a replay without inputs still gets
  // its 8 bytes from the last put.
  size_t used = headerSize;
  for (const Input& input : replay.inputs) {
    // Records are never split between two puts. The buffer holds 8 + 6 * 8192 = 49160 bytes: the
    // first put carries the header and 8192 records, later full ones 8193 records (49158 bytes).
    if (used + recordSize > buffer.size()) {
      sink.put(sink.context, reinterpret_cast<const char*>(buffer.data()), used);
      used = 0;
    }
    uint8_t record[recordSize];
    std::memcpy(record, &input.xPosition, 4);
    record[4] = input.pressed ? '1' : '0';
    record[5] = input.playerFlag ? '1' : '0';
    std::memcpy(buffer.data() + used, record, recordSize);
    used += recordSize;
  }
  sink.put(sink.context, reinterpret_cast<const char*>(buffer.data()), used);
}

void writeGdrOf(ReplayDocument& document, const std::string& outPath, ReplayFormat format,
                std::vector<std::string>& warnings) {
  // The Replay moves into the GdrReplay for the writing and back afterwards, whatever happens:
  // a replay of millions of inputs is not copied.
  GdrReplay gdr;
  // Decided by the format the document came from, not the one being written: only a GDR document
  // has fields and extra lists of its own to pass on.
  if (isGdr(document.format)) {
    gdr.replay = std::move(document.replay);
    gdr.otherInputs = std::move(document.otherInputs);
    gdr.inputExtras = std::move(document.inputExtras);
    // Copied, not moved, so PutBack has no need to restore it.
    gdr.info = document.gdr;
    gdr.exactHeader = document.exactHeader;
  } else {
    gdr = gdrFromReplay(std::move(document.replay), gameBuildVersion);
  }
  // The destructor also runs when the writing throws. It must be declared after gdr: locals are
  // destroyed in reverse order, so gdr still exists when its contents move back.
  struct PutBack {
    ReplayDocument& document;
    GdrReplay& gdr;
    ~PutBack() {
      document.replay = std::move(gdr.replay);
      // For a document of the bot's own formats these lists were never moved out, and assigning
      // gdr's would overwrite them.
      if (!isGdr(document.format)) return;
      document.otherInputs = std::move(gdr.otherInputs);
      document.inputExtras = std::move(gdr.inputExtras);
    }
  } putBack{document, gdr};
  writeFileThrough(outPath, [&](ByteSink sink) { writeGdr(gdr, gdrFormatOf(format), sink, warnings); });
}

}  // namespace

ReplayDocument loadReplayDocument(const std::string& path, std::optional<ReplayFormat> format) {
  ReplayDocument document;
  document.path = path;
  if (path == standardStream && !format)
    throw std::runtime_error("standard input (\"-\") needs --format to tell its format");
  document.format = format ? *format : requireFormatOfPath(path);
  const std::vector<uint8_t> bytes = readWholeFile(path);
  document.fileSize = bytes.size();
  // Set before decoding, since both loaders fall back on or keep this name.
  document.replay.name = path == standardStream ? "" : replayNameOfPath(path);
  // Checked here so that zero bytes give the same message for every format.
  if (bytes.empty()) throw std::runtime_error(path + ": empty file");
  if (isGdr(document.format))
    loadGdr(document, bytes);
  else
    loadOwnFormat(document, bytes);
  return document;
}

void refuseWhatTheBotWouldNotRead(const ReplayDocument& document, bool force, std::vector<std::string>& warnings) {
  // With force, a bad header only adds a warning and control goes on to the flag check.
  if (const auto fault = replayTimingFault(document.replay)) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(fault->value));
    const std::string reason = document.path + ": the header cannot time a frame: its " + fault->what + " is " + value +
                               ", not a positive finite number";
    if (!force)
      throw std::runtime_error(reason + " (the bot refuses such a replay; convert --force converts it anyway)");
    warnings.push_back(reason + "; converted as it is (--force), but the bot refuses such a replay");
  }
  if (document.oddFlagRecords != 0 && !force)
    throw std::runtime_error(document.path + ": record " + std::to_string(document.firstOddFlagRecord) +
                             " has the flag bytes " + byteText(document.firstOddFlags[0]) + " " +
                             byteText(document.firstOddFlags[1]) + " where each is \"0\" or \"1\" (" +
                             plural(document.oddFlagRecords, "record") +
                             " in all; convert --force writes them as \"1\")");
}

void writeReplayAs(ReplayDocument& document, const std::string& outPath, ReplayFormat format,
                   std::vector<std::string>& warnings) {
  const Replay& replay = document.replay;
  if (document.partialTailBytes != 0)
    warnings.push_back(document.path + ": partial trailing record of " + plural(document.partialTailBytes, "byte") +
                       " dropped");
  if (document.oddFlagRecords != 0)
    warnings.push_back(document.path + ": " + plural(document.oddFlagRecords, "record") +
                       " with flag bytes other than \"0\"/\"1\" written as \"1\" (true)");
  for (const std::string& note : document.notes) warnings.push_back(document.path + ": " + note);

  // GDR output leaves here, because the losses and timing limits below concern the bot's own files
  // alone.
  if (isGdr(format)) return writeGdrOf(document, outPath, format, warnings);
  if (!document.otherInputs.empty())
    warnings.push_back(document.path + ": " + plural(document.otherInputs.size(), "input") +
                       " of buttons other than jump left out (the bot has only jump)");
  if (!document.inputExtras.empty())
    warnings.push_back(
        document.path + ": " +
        gdrInputExtrasLoss(document.inputExtras, document.gdr.inputTag, "the bot's files have no place for them"));
  if (replay.inputs.empty()) warnings.push_back("no inputs: the bot loads nothing from a file holding only the header");
  const bool positions = format == ReplayFormat::PositionReplay;
  // Both timing checks come before writeFileThrough, so a mismatch throws before any output is
  // begun. Warnings added by then stay in the caller's list.
  if (!positions && replay.positionMode)
    throw std::runtime_error(document.path +
                             ": a position replay (inputs timed by x position) has no frames for a "
                             ".qfr until the bot has played it; convert it to .dava or GDR");
  if (positions && !replay.positionMode)
    throw std::runtime_error(document.path +
                             ": a frame replay has no x positions for a .dava; convert it to .qfr or GDR");
  writeFileThrough(outPath, [&](ByteSink sink) { writeOwnFormat(replay, positions, sink); });
}

std::vector<std::string> convertReplayFile(const std::string& inPath, const std::string& outPath,
                                           std::optional<ReplayFormat> inFormat, std::optional<ReplayFormat> outFormat,
                                           bool force) {
  if (outPath == standardStream && !outFormat)
    throw std::runtime_error("standard output (\"-\") needs --format to tell its format");
  // Settled before the input is loaded, so an output name without a known format fails before any
  // reading.
  const ReplayFormat format = outFormat ? *outFormat : requireFormatOfPath(outPath);
  ReplayDocument document = loadReplayDocument(inPath, inFormat);
  std::vector<std::string> warnings;
  // Must come before the write: a refusal throws here, and no output has been started.
  refuseWhatTheBotWouldNotRead(document, force, warnings);
  writeReplayAs(document, outPath, format, warnings);
  return warnings;
}
