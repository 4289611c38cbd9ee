#pragma once
// The bytes of the two replay file formats, without any file system: the loaders, the saver,
// the fuzz targets and the replay tool all go through these.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "replay/replay.h"

// The frame replay file (".qfr") of a Replay: header and one record per Input.
std::vector<uint8_t> encodeFrameReplay(const Replay& replay);

// The same bytes in pieces, for writing a large Replay through a small buffer: each call fills
// the buffer with the next bytes (the header first, then whole records) and returns how many,
// 0 once everything is written. The buffer holds at least 8 bytes.
struct FrameReplayWriter {
  const Replay* replay;        // the Replay being written; must outlive the writer
  size_t nextInput = 0;        // index of the next record to write
  bool headerWritten = false;  // the 8-byte header is out
};
size_t writeFrameReplayPart(FrameReplayWriter& writer, uint8_t* buffer, size_t capacity);

// A Replay from the bytes of a frame replay file (".qfr") or a position replay file (".dava"),
// or nullptr when the bytes hold no whole record or more records than a vector can count. A
// partial record at the end is dropped. The name is left empty; positionMode is set for the
// position format only. The inputs' room goes to `advise` before it is filled (reserveInputs).
// Allocation failure throws std::bad_alloc, which the loaders catch.
std::unique_ptr<Replay> decodeFrameReplay(const uint8_t* data, size_t size, FreshBlockAdvice advise = nullptr);
std::unique_ptr<Replay> decodePositionReplay(const uint8_t* data, size_t size, FreshBlockAdvice advise = nullptr);
