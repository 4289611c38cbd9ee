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
// record. A file that is there but cannot be read puts why in `why` (osReadFile).
std::unique_ptr<Replay> readReplayFile(const std::string& name, const char* extension, ReplayDecoder decode,
                                       std::string* why = nullptr);

// The bytes of "replays\" + name + extension; false when there is no folder, no path or no
// readable file, with `why` as for readReplayFile. Throws std::bad_alloc when there is no memory
// for the path.
bool readReplayFileBytes(const std::string& name, const char* extension, std::vector<uint8_t>& bytes,
                         std::string* why = nullptr);
