#pragma once
// A check of a font file's outline before the UI library's TrueType reader sees it: that
// reader trusts its input and reads past the end of a cut-off or foreign file.
#include <cstddef>
#include <cstdint>

// True for a single TrueType or OpenType font whose table directory lies inside the bytes,
// every table of which lies inside the bytes, with the tables the reader needs ("cmap",
// "head", "hhea", "hmtx", "maxp", and "glyf" with "loca" or "CFF ") at least as long as the
// fields it reads from them.
bool fontFileLooksWhole(const uint8_t* data, size_t size);
