#pragma once
// Whole-file reading and writing for dava-replay. Every failure throws std::runtime_error with a
// one-line message that names the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes of the file at `path`.
std::vector<uint8_t> readWholeFile(const std::string& path);

// Writes the file whole or not at all: the bytes go to a temporary file beside `path`, which is
// renamed over `path` only once everything was written and closed.
void writeWholeFile(const std::string& path, std::string_view bytes);

// The temporary file beside `path` that writeWholeFile uses; exposed for outputs made by another
// program (the PNG timeline), which are moved into place with moveIntoPlace.
std::string temporaryPathBeside(const std::string& path, const char* suffix = ".part");
void moveIntoPlace(const std::string& temporaryPath, const std::string& path);
