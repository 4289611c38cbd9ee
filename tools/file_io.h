#pragma once
// File reading and writing for dava-replay. Paths are UTF-8 (on Windows opened through the
// wide-character API); "-" names standard input or output. Every failure throws
// std::runtime_error with a one-line message that names the file.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gdr/gdr_replay.h"

constexpr const char* standardStream = "-";

// The bytes of the file at `path` (of standard input for "-").
std::vector<uint8_t> readWholeFile(const std::string& path);

// Writes the file whole or not at all: `write` gives its bytes to the sink in pieces, which go
// to a temporary file beside `path` (PATH.<process id>.part, platform/os_replace.h), moved over
// `path` only once everything was written and closed. For "-" the pieces go straight to standard
// output.
void writeFileThrough(const std::string& path, const std::function<void(ByteSink)>& write);
void writeWholeFile(const std::string& path, std::string_view bytes);

// Whether both paths name one existing file (by another name, a link, or another case where the
// file system ignores case); false when either does not exist or for "-".
bool isSameFile(const std::string& a, const std::string& b);
