/*
 * Converts path and mode to UTF-16 for _wfopen; a failed conversion sets errno here, before any
 * open.
 */
#include <cerrno>
#include <string>

#include "platform/os_stdio.h"
#include "platform/wide_text.h"

std::FILE* osOpenFile(const char* path, const char* mode) {
  std::wstring widePath, wideMode;
  if (!toWide(path, widePath) || !toWide(mode, wideMode)) {
    errno = EINVAL;
    return nullptr;
  }
  return _wfopen(widePath.c_str(), wideMode.c_str());
}
