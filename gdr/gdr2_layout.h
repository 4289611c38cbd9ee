#pragma once
// What the GDR 2 reader and writer share about the layout.
#include <cstddef>
#include <cstdint>

#include "gdr/gdr_replay.h"

constexpr unsigned gdr2LongestVarint = 10;  // bytes; 64 bits at 7 a byte
constexpr uint64_t gdr2LongestString = 65535;
// The game version is a whole number, the version times 10000 (22074 for 2.2074).
constexpr double gdr2GameVersionScale = 10000;
// Dava's extension block: "dava", the source format ('q' frames, 'd' positions), then the
// frame interval's and the speed's raw bits, big-endian like the format's floats.
constexpr const char* gdr2DavaMagic = "dava";
constexpr size_t gdr2DavaExtensionSize = 13;

// Plain inputs of jump alone (the common case) are merged by a path of their own first, unless
// plainRunsFirst is false: the tests check both paths against each other.
GdrReplay readGdr2(const uint8_t* data, size_t size, bool plainRunsFirst = true);
void writeGdr2(const GdrReplay& gdr, ByteSink sink, GdrWarnings& warnings);
