#pragma once
// GDR 1 reading, inside the library (readGdr in gdr_codecs.h is the way in).
#include <cstddef>
#include <cstdint>

#include "gdr/gdr_replay.h"

GdrReplay readGdr1(const uint8_t* data, size_t size, bool json);
