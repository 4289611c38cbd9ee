#pragma once
// GDR 1 reading, inside the library (readGdr in gdr_codecs.h is the way in).
#include <cstddef>
#include <cstdint>

#include "gdr/gdr_replay.h"

// The common shape is read without an event per value, anything else by the events.
GdrReplay readGdr1(const uint8_t* data, size_t size, bool json);
// Every value by the format library's events: the reference the common shape's reading is
// tested against.
GdrReplay readGdr1Events(const uint8_t* data, size_t size, bool json);
