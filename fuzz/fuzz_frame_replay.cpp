// libFuzzer target: the frame replay file reader, checked against the writer.
#include "fuzz_replay_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto replay = decodeFrameReplay(data, size);
  checkDecoded(replay.get(), size);
  if (!replay) return 0;
  fuzzCheck(!replay->positionMode, "a frame file is not timed by position");
  for (const Input& input : replay->inputs) fuzzCheck(input.xPosition == 0.0f, "x stays 0");
  const std::vector<uint8_t> bytes = encodeFrameReplay(*replay);
  fuzzCheck(bytes == expectedReencoding(data, size, false), "re-encoding gives the whole records back");
  // Written in pieces through a small buffer (its size taken from the input), the same bytes.
  std::vector<uint8_t> pieces, buffer(8 + data[0] % 64);
  FrameReplayWriter writer{replay.get()};
  while (const size_t produced = writeFrameReplayPart(writer, buffer.data(), buffer.size())) {
    pieces.insert(pieces.end(), buffer.begin(), buffer.begin() + static_cast<long>(produced));
  }
  fuzzCheck(pieces == bytes, "writing in pieces gives the same bytes");
  const auto again = decodeFrameReplay(bytes.data(), bytes.size());
  fuzzCheck(again && encodeFrameReplay(*again) == bytes, "the re-encoded file reads back the same");
  return 0;
}
