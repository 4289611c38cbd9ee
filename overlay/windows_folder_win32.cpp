#include <windows.h>

#include "overlay/windows_folder.h"

size_t windowsFolder(char* buffer, size_t size) {
  const UINT length = GetWindowsDirectoryA(buffer, static_cast<UINT>(size));
  // A result of size or more is the room the path would need: it was not written.
  if (length == 0 || length >= size) return 0;
  return length;
}
