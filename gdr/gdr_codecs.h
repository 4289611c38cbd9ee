#pragma once
// The readers and writers of the GDR formats: GDR 1 as JSON (".gdr.json") or MessagePack
// (".gdr"), and GDR 2 (".gdr2"). Each reads from bytes in memory in one pass and writes through
// a ByteSink in pieces; neither builds a tree of the inputs.
#include <cstddef>
#include <cstdint>

#include "gdr/gdr_replay.h"

enum class GdrFormat { Json, Msgpack, Gdr2 };

// Reading is lenient with other writers (missing keys take their defaults, no "inputs" is no
// inputs, 1 and 0 pass for true and false, unknown keys are kept or skipped) but throws GdrError for what is plainly
// broken: bytes that are not the format, a duplicate key, data after the document, an input
// without a frame or without down.
GdrReplay readGdr(const uint8_t* data, size_t size, GdrFormat format);

// Writes the replay. GDR 1 gets every key the format's readers require, inputs in the Replay's
// order; GDR 2 each player's inputs sorted by frame. What the target cannot carry is left out
// and said in `warnings`. Throws GdrError when the replay cannot be written at all.
void writeGdr(const GdrReplay& gdr, GdrFormat format, ByteSink sink, GdrWarnings& warnings);
