// The frame replay file (".qfr"): the one format the bot writes.
#include <new>

#include "replay/replay_codec.h"
#include "files/replay_file_reader.h"
#include "files/replay_files.h"
#include "platform/os_files.h"

void saveReplayFile(Replay& replay) {
  replay.positionMode = false;  // cleared first, even when nothing can be written
  if (!ensureReplaysFolder()) return;
  // Encoded piece by piece into the seam's buffer: no second copy of a large replay in memory.
  FrameReplayWriter writer{&replay};
  const OsByteSource nextPart = [](void* context, uint8_t* buffer, size_t capacity) {
    return writeFrameReplayPart(*static_cast<FrameReplayWriter*>(context), buffer, capacity);
  };
  try {
    const auto path = replayFilePath(replay.name, ".qfr");
    if (path) osReplaceFileFrom(path->c_str(), nextPart, &writer);
  } catch (const std::bad_alloc&) {
    // No memory for the path or the write buffer: the previous file stays as it was.
  }
}

std::unique_ptr<Replay> loadFrameReplay(const std::string& name) {
  auto replay = readReplayFile(name, ".qfr", decodeFrameReplay);
  if (replay) replay->positionMode = false;
  return replay;
}
