/*
 * Works out the name a taken-over replay is saved under, in two stages. The take over gives the
 * replay its base name and marks it here; the next save settles that mark, and only then are
 * existing files looked at. The marked pointer is compared, never followed.
 */
#include "core/mended_name.h"

#include <optional>

#include "core/bot_state.h"
#include "files/replay_files.h"
#include "platform/os_files.h"

namespace {

constexpr const char* mendedWord = " mended";

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// `name` without a trailing " <number>" (2 or more, no leading zero), or `name` itself.
std::string withoutCopyNumber(const std::string& name) {
  const size_t space = name.find_last_of(' ');
  if (space == std::string::npos || space + 1 >= name.size() || name[space + 1] == '0') return name;
  for (size_t i = space + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  // Copies count from 2, so "run mended 1" is a name of its own and becomes "run mended 1 mended".
  if (name.size() - space - 1 == 1 && name[space + 1] == '1') return name;
  return name.substr(0, space);
}

bool replayFileThere(const std::string& name) {
  const std::optional<std::string> path = replayFilePath(name, ".qfr");
  return path && osPathExists(path->c_str());
}

}  // namespace

std::string mendedBaseName(const std::string& name) {
  if (endsWith(name, mendedWord)) return name;
  const std::string base = withoutCopyNumber(name);
  // "level 12" loses its number but does not end in the word, so the full name is kept: "level 12
  // mended".
  if (base != name && endsWith(base, mendedWord)) return base;
  return name + mendedWord;
}

std::string freeMendedName(const std::string& base) {
  if (!replayFileThere(base)) return base;
  for (unsigned number = 2;; ++number) {
    std::string candidate = base + " " + std::to_string(number);
    if (!replayFileThere(candidate)) return candidate;
  }
}

PendingMendedName pendingMendedName;

void markMended(const Replay& replay) {
  pendingMendedName.replay = &replay;
  pendingMendedName.name = replay.name;
}

void settleMendedName() {
  Replay* replay = bot.currentReplay.get();
  if (!replay || replay != pendingMendedName.replay) return;
  if (replay->name == pendingMendedName.name) replay->name = freeMendedName(pendingMendedName.name);
  // Cleared after a rename too, so later saves keep the name the replay has by then.
  pendingMendedName = PendingMendedName{};
}
