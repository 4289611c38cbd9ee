#pragma once
// The name a mended replay is saved under: never the replay it was mended from.
#include <string>

#include "replay/replay.h"

// "<name> mended" for a replay named `name`; a name that is already a mended one ("run mended",
// "run mended 3") gives its own base again ("run mended"), so that mending twice does not pile up
// the word.
std::string mendedBaseName(const std::string& name);

// The first of `base`, "<base> 2", "<base> 3", ... that has no ".qfr" file in the replays folder.
std::string freeMendedName(const std::string& base);

// The replay a take over renamed to its mended base name, until its first save.
struct PendingMendedName {
  const Replay* replay = nullptr;
  std::string name;  // the name it was given: the base of the file name chosen at that save
};
extern PendingMendedName pendingMendedName;

// After a take over gave `replay` its mended base name.
void markMended(const Replay& replay);
// Run before a save: a replay still under the name its take over gave it gets the first free
// "<name> mended[ N]" name; a replay the player renamed keeps the player's name.
void settleMendedName();
