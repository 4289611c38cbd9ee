// The "replays" folder under the current directory and the one rule by which a replay's name
// becomes a path in it.
#include <string_view>

#include "files/replay_files.h"
#include "platform/os_files.h"

namespace {

constexpr const char* replaysFolder = "replays";

// One file name inside the folder: no separator or drive colon that would lead elsewhere, not
// the folder itself or its parent, and no zero byte that would cut the path short (the name
// "abc\0x" would otherwise write the file "abc" without its extension).
bool isOneFileName(std::string_view name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

}  // namespace

bool ensureReplaysFolder() { return osEnsureDirectory(replaysFolder); }

std::optional<std::string> replayFilePath(const std::string& name, const char* extension) {
  if (!isOneFileName(name)) return std::nullopt;
  std::string path = replaysFolder;
  path += '\\';
  path += name;
  path += extension;
  return path;
}

bool replayFileExists(const std::string& name, const char* extension) {
  const std::optional<std::string> path = replayFilePath(name, extension);
  return path && osPathExists(path->c_str());
}

void openReplaysFolder() {
  if (!ensureReplaysFolder()) return;
  osOpenInShell(replaysFolder);
}
