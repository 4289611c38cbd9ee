// The position replay file (".dava"): read only; its Inputs are timed by player one's x.
#include "files/replay_file_reader.h"
#include "files/replay_files.h"
#include "replay/replay_codec.h"

std::unique_ptr<Replay> loadPositionReplay(const std::string& name, const char* extension, std::string* why) {
  auto replay = readReplayFile(name, extension, decodePositionReplay, why);
  if (replay) replay->positionMode = true;
  return replay;
}
