// The frame replay file (".qfr"): the one format the bot writes.
#include <new>
#include <vector>

#include "core/bot_state.h"
#include "files/replay_codec.h"
#include "files/replay_file_reader.h"
#include "files/replay_files.h"
#include "host/os_files.h"

void saveReplay() {
  if (!bot.currentReplay) return;
  Replay& replay = *bot.currentReplay;
  replay.positionMode = false;  // cleared first, even when nothing can be written
  if (!ensureReplaysFolder()) return;
  const auto path = replayFilePath(replay.name, ".qfr");
  if (!path) return;
  try {
    const std::vector<uint8_t> bytes = encodeFrameReplay(replay);
    osReplaceFile(path->c_str(), bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    // No memory for the file's bytes: the previous file stays as it was.
  }
}

std::unique_ptr<Replay> loadFrameReplay(const std::string& name) {
  auto replay = readReplayFile(name, ".qfr", decodeFrameReplay);
  if (replay) replay->positionMode = false;
  return replay;
}
