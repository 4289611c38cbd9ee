#pragma once
// The folder of Windows in UTF-8 (GetWindowsDirectoryW), behind a seam so that the style code stays
// portable: windows_folder_win32.cpp asks Windows, windows_folder_native.cpp gives the folder a
// test chose.
#include <cstddef>

// Writes the folder with its terminating zero into buffer and returns its length; returns 0,
// leaving the buffer unusable, when there is no folder or it does not fit in size bytes.
size_t windowsFolder(char* buffer, size_t size);

#ifndef _WIN32
// Natively: the folder windowsFolder gives; nullptr (at load) for none.
extern const char* nativeWindowsFolder;
#endif
