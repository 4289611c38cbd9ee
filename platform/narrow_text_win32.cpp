/*
 * Goes through UTF-16: the code page text is widened, then written as UTF-8.
 */
#include "platform/narrow_text.h"

#include <windows.h>

#include <cstring>

#include "platform/wide_text.h"

bool utf8OfNarrow(const char* text, std::string& utf8) {
  utf8.clear();
  const int length = static_cast<int>(std::strlen(text));
  // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
  if (length == 0) return true;
  // This call only measures.
  const int size = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
  if (size <= 0) return false;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, length, wide.data(), size) != size) return false;
  utf8 = toUtf8(wide);
  return true;
}
