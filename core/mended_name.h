#pragma once
// The name a mended replay is saved under: never the replay it was mended from.
#include <string>

// "<name> mended" for a replay named `name`; a name that is already a mended one ("run mended",
// "run mended 3") gives its own base again ("run mended"), so that mending twice does not pile up
// the word.
std::string mendedBaseName(const std::string& name);

// The first of `base`, "<base> 2", "<base> 3", ... that has no ".qfr" file in the replays folder.
std::string freeMendedName(const std::string& base);
