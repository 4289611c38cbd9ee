#pragma once
// The text that `info` and `dump` print about a replay.
#include <ostream>

#include "tools/replay_document.h"

// Format, header, frame rate, input counts per player, first and last time, duration, and one
// "suspicious:" line per oddity found (or "suspicious: none"), of a document that
// refuseWhatTheBotWouldNotRead lets through.
void writeInfo(const ReplayDocument& document, std::ostream& out);

// Every input, one line each: "INDEX: frame F press|release player 1|2" ("x X" in place of the
// frame for a position replay).
void writeDump(const ReplayDocument& document, std::ostream& out);

// The same as one JSON object: the header and a list of inputs with frame (or x), down,
// playerFlag and 2p.
void writeDumpJson(const ReplayDocument& document, std::ostream& out);
