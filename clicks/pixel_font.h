#pragma once
// A 5 x 8 pixel font (7 above the baseline, 1 below it for p and y) of the characters that the
// waveform picture writes, its time labels and its legend, drawn at a whole-number scale. In-house like the PNG encoder: a few dozen glyphs need
// no font library, and every build draws them the same.
#include <cstdint>
#include <string>

constexpr int glyphWidth = 5, glyphHeight = 8;
constexpr int glyphAdvance = glyphWidth + 1;  // a column of space after each glyph

// The glyph's rows, top first, bit 4 the leftmost pixel; null for a character the font lacks.
const uint8_t* glyphRows(char c);

// The width in pixels of `text` drawn at `scale`, without the space after its last glyph.
int textWidth(const std::string& text, int scale);
