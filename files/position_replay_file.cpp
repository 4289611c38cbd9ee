// The position replay file (".dava"): read only; its Inputs are timed by player one's x.
#include "files/replay_file_reader.h"
#include "files/replay_files.h"
#include "replay/replay_codec.h"

std::unique_ptr<Replay> loadPositionReplay(const std::string& name, const char* extension) {
  auto replay = readReplayFile(name, extension, decodePositionReplay);
  if (replay) replay->positionMode = true;
  return replay;
}
