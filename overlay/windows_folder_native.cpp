/*
 * Copies out the folder that nativeWindowsFolder points at.
 */
#include <cstring>

#include "overlay/windows_folder.h"

const char* nativeWindowsFolder = nullptr;

size_t windowsFolder(char* buffer, size_t size) {
  if (!nativeWindowsFolder) return 0;
  const size_t length = std::strlen(nativeWindowsFolder);
  // An equal length is refused because the terminating zero needs a byte.
  if (length == 0 || length >= size) return 0;
  std::memcpy(buffer, nativeWindowsFolder, length + 1);
  return length;
}
