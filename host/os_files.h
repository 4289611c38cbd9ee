#pragma once
// The OS seam for files and the shell, with narrow (ANSI code page) paths. One implementation
// per platform: os_files_win32.cpp and os_files_posix.cpp.
#include <cstddef>
#include <cstdint>
#include <vector>

// Creates a directory; true when it exists afterwards (created now or already there).
bool osEnsureDirectory(const char* path);
// Reads a whole file; false when it cannot be opened or read.
bool osReadFile(const char* path, std::vector<uint8_t>& bytes);
// Writes bytes to a temporary file beside path, then replaces path with it in one step. False,
// with the previous file untouched, when any step fails.
bool osReplaceFile(const char* path, const uint8_t* bytes, size_t size);
// A modal message box with an OK button (natively: recorded for the tests).
void osShowMessage(const char* caption, const char* text);
// Asks the shell to open a path (natively: recorded for the tests).
void osOpenInShell(const char* path);
