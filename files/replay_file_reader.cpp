#include "files/replay_file_reader.h"

#include <new>
#include <vector>

#include "files/replay_files.h"
#include "platform/os_files.h"

std::unique_ptr<Replay> readReplayFile(const std::string& name, const char* extension, ReplayDecoder decode) {
  if (!ensureReplaysFolder()) return nullptr;
  try {
    const auto path = replayFilePath(name, extension);
    if (!path) return nullptr;
    std::vector<uint8_t> bytes;
    if (!osReadFile(path->c_str(), bytes)) return nullptr;
    auto replay = decode(bytes.data(), bytes.size());
    if (!replay) return nullptr;
    const size_t cut = name.rfind(extension);
    replay->name = name.substr(0, cut);
    return replay;
  } catch (const std::bad_alloc&) {
    return nullptr;  // a file larger than the memory left: nothing is loaded, the game goes on
  }
}
