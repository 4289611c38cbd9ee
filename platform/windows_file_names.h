#pragma once
// The rules by which Windows refuses or silently changes a file name, for the Windows file seam
// (os_files_win32.cpp); pure code, so that the native tests check it too.
#include <string_view>

// What keeps `name`, one file name in UTF-8 with its extension, from being saved under exactly
// that name on Windows, as the end of a sentence ("its name ..."); nullptr when nothing does.
const char* windowsFileNameProblem(std::string_view name);
