#pragma once
// Import of a GDR replay ("replays\" + name + extension, in one of the three GDR forms) into the
// bot's Replay, mapped as dava-replay maps them: GDR "2p" is player two, and the inputs of
// buttons other than jump are left out, with a console line saying how many.
#include <memory>
#include <string>

#include "gdr/gdr_codecs.h"
#include "replay/replay.h"

struct GdrImport {
  std::unique_ptr<Replay> replay;  // named `name`; positionMode for a position replay
  bool refused = false;            // a file was there but could not be read; the console says why
};

GdrImport importGdrReplay(const std::string& name, const char* extension, GdrFormat format);
