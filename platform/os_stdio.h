#pragma once
// A C library file opened by its UTF-8 path, for the programs that read and write through
// std::FILE: on Windows through the wide-character _wfopen (fopen takes the path in the system's
// code page, which holds few of the letters a path may have), elsewhere fopen.
#include <cstdio>

// As fopen: the file, or nullptr with errno set (EINVAL for a path that is not UTF-8 on Windows).
std::FILE* osOpenFile(const char* path, const char* mode);
