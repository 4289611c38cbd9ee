#include <windows.h>

#include <cstring>
#include <string>

#include "overlay/windows_folder.h"
#include "platform/wide_text.h"

size_t windowsFolder(char* buffer, size_t size) {
  wchar_t wide[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(wide, MAX_PATH);
  // A result of MAX_PATH or more is the room the path would need: it was not written.
  if (length == 0 || length >= MAX_PATH) return 0;
  const std::string folder = toUtf8(std::wstring_view(wide, length));
  if (folder.empty() || folder.size() >= size) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return folder.size();
}
