#pragma once
// GDR 1 writing, inside the library (writeGdr in gdr_codecs.h is the way in).
#include "gdr/gdr_replay.h"

void writeGdr1(const GdrReplay& gdr, bool json, ByteSink sink, GdrWarnings& warnings);
