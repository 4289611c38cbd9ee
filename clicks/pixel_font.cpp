/*
 * Turns glyphs drawn as text into one byte per row at compile time, and looks them up by
 * character. The pictures and the packed rows share one index, so a glyph's place in the first
 * table is its place in the second. Lookups hand out pointers into the packed table, which lasts
 * as long as the program.
 */
#include "clicks/pixel_font.h"

#include <array>

namespace {

struct Glyph {
  char c;
  std::array<const char*, glyphHeight> rows;  // '#' for a pixel, as the glyph looks
};

// A new character needs only an entry here, as the count and the packed rows follow from the
// table. Each row needs all five characters, because the packing reads every column.
constexpr Glyph glyphs[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### ", "     "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### ", "     "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####", "     "}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### ", "     "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # ", "     "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### ", "     "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### ", "     "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   ", "     "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### ", "     "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  ", "     "}},
    {':', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  ", "     "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    {'a', {"     ", "     ", " ### ", "    #", " ####", "#   #", " ####", "     "}},
    {'e', {"     ", "     ", " ### ", "#   #", "#####", "#    ", " ### ", "     "}},
    {'l', {" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### ", "     "}},
    {'p', {"     ", "     ", "#### ", "#   #", "#   #", "#### ", "#    ", "#    "}},
    {'r', {"     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    ", "     "}},
    {'s', {"     ", "     ", " ####", "#    ", " ### ", "    #", "#### ", "     "}},
    {'y', {"     ", "     ", "#   #", "#   #", "#   #", " ####", "    #", " ### "}},
};
constexpr size_t glyphCount = sizeof glyphs / sizeof glyphs[0];

// The rows as bits, made once from the pictures above.
struct GlyphBits {
  std::array<std::array<uint8_t, glyphHeight>, glyphCount> rows{};
  // The leftmost column goes to bit 4: "#  ##" sets bits 4, 1 and 0, which is 16 + 2 + 1 = 19. The
  // rows must start at zero, since bits are only ever added.
  constexpr GlyphBits() {
    for (size_t g = 0; g < glyphCount; ++g)
      for (int y = 0; y < glyphHeight; ++y)
        for (int x = 0; x < glyphWidth; ++x)
          if (glyphs[g].rows[y][x] == '#') rows[g][y] |= static_cast<uint8_t>(1 << (glyphWidth - 1 - x));
  }
};
constexpr GlyphBits bits;

}  // namespace

// Case matters: 'a' is found, 'A' is not. A space has a glyph of empty rows, so it is not null.
const uint8_t* glyphRows(char c) {
  for (size_t g = 0; g < glyphCount; ++g)
    if (glyphs[g].c == c) return bits.rows[g].data();
  return nullptr;
}

// Four characters at scale 2 take (4 * 6 - 1) * 2 = 46 pixels. Without the test, empty text would
// come out as minus one column.
int textWidth(const std::string& text, int scale) {
  return text.empty() ? 0 : (static_cast<int>(text.size()) * glyphAdvance - 1) * scale;
}
