#pragma once
// What the two loaders share: the folder, the path, one read of the file and the decoding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay.h"

using ReplayDecoder = std::unique_ptr<Replay> (*)(const uint8_t* data, size_t size, FreshBlockAdvice advise);

// The Replay in "replays\" + name + extension, named `name` (so that a frame replay's save writes
// the file it came from), or nullptr when there is no folder, no path, no readable file or no
// record.
std::unique_ptr<Replay> readReplayFile(const std::string& name, const char* extension, ReplayDecoder decode);

// The bytes of "replays\" + name + extension; false when there is no folder, no path or no
// readable file. Throws std::bad_alloc for a file larger than the memory left.
bool readReplayFileBytes(const std::string& name, const char* extension, std::vector<uint8_t>& bytes);
