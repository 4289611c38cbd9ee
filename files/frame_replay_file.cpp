// The frame replay file (".qfr"): the one format the bot writes.
#include <new>
#include <string>

#include "files/replay_file_reader.h"
#include "files/replay_files.h"
#include "platform/os_files.h"
#include "replay/replay_codec.h"

bool saveReplayFile(Replay& replay, std::string& why) {
  replay.positionMode = false;  // cleared first, even when nothing can be written
  try {
    if (!ensureReplaysFolder()) {
      why = "the replays folder could not be made";
      return false;
    }
    const auto path = replayFilePath(replay.name, ".qfr");
    if (!path) {
      why = "its name is not one file name in the replays folder";
      return false;
    }
    // Encoded piece by piece into the seam's buffer: no second copy of a large replay in memory.
    FrameReplayWriter writer{&replay};
    const OsByteSource nextPart = [](void* context, uint8_t* buffer, size_t capacity) {
      return writeFrameReplayPart(*static_cast<FrameReplayWriter*>(context), buffer, capacity);
    };
    if (osReplaceFileFrom(path->c_str(), nextPart, &writer, &why)) return true;
    if (why.empty()) why = "the write failed";
    return false;
  } catch (const std::bad_alloc&) {
    // No memory for the path, the write buffer or the words: the previous file stays as it was.
    why.clear();
    return false;
  }
}

std::unique_ptr<Replay> loadFrameReplay(const std::string& name, const char* extension, std::string* why) {
  auto replay = readReplayFile(name, extension, decodeFrameReplay, why);
  if (replay) replay->positionMode = false;
  return replay;
}
