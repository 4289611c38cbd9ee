/*
 * Copies the bytes unchanged and unchecked, so it always returns true.
 */
#include "platform/narrow_text.h"

bool utf8OfNarrow(const char* text, std::string& utf8) {
  utf8 = text;
  return true;
}
