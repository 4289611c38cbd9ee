/*
 * Reads a replay file whole and hands its bytes to the decoder the caller chose; each failure
 * comes back as nullptr.
 */
#include "files/replay_file_reader.h"

#include <new>
#include <vector>

#include "files/replay_files.h"
#include "platform/os_files.h"
#include "platform/os_memory.h"

bool readReplayFileBytes(const std::string& name, const char* extension, std::vector<uint8_t>& bytes,
                         std::string* why) {
  // A failure here or in the path leaves `why` as it was, and import takes an empty reason as no
  // file found, not as a refusal.
  if (!ensureReplaysFolder()) return false;
  const auto path = replayFilePath(name, extension);
  return path && osReadFile(path->c_str(), bytes, why);
}

std::unique_ptr<Replay> readReplayFile(const std::string& name, const char* extension, ReplayDecoder decode,
                                       std::string* why) {
  try {
    std::vector<uint8_t> bytes;
    if (!readReplayFileBytes(name, extension, bytes, why)) return nullptr;
    auto replay = decode(bytes.data(), bytes.size(), osAdviseFreshBlock);
    // Without the extension, as saving appends its own.
    if (replay) replay->name = name;
    return replay;
  } catch (const std::bad_alloc&) {
    return nullptr;  // a file larger than the memory left: nothing is loaded, the game goes on
  }
}
