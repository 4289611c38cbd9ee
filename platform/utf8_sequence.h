#pragma once
// Reading UTF-8 one sequence at a time, for code that checks names or shows text that may not
// be UTF-8 (a file name from another system, a level name from another program's file).
#include <cstddef>
#include <cstdint>
#include <string_view>

// The length of the valid UTF-8 sequence at text[at], with its code point in `point`; 0 when the
// bytes there are no valid sequence (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, a value past U+10FFFF).
inline size_t utf8SequenceAt(std::string_view text, size_t at, uint32_t& point) {
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length;
  if (lead < 0x80) {
    length = 1, point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3Fu);
  }
  constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};  // below these a form is overlong
  if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}
