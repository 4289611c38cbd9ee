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
  const auto again = decodeFrameReplay(bytes.data(), bytes.size());
  fuzzCheck(again && encodeFrameReplay(*again) == bytes, "the re-encoded file reads back the same");
  return 0;
}
