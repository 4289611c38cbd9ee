// libFuzzer target: the position replay file reader; what it reads is saved as a frame file.
#include "fuzz_replay_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto replay = decodePositionReplay(data, size);
  checkDecoded(replay.get(), size);
  if (!replay) return 0;
  fuzzCheck(replay->positionMode, "a position file is timed by position");
  for (size_t i = 0; i < replay->inputs.size(); ++i) {
    const Input& input = replay->inputs[i];
    fuzzCheck(input.frame == 0, "frames stay 0 until played");
    fuzzCheck(std::memcmp(&input.xPosition, data + 8 + 6 * i, 4) == 0, "x is taken bit for bit");
  }
  const std::vector<uint8_t> bytes = encodeFrameReplay(*replay);
  fuzzCheck(bytes == expectedReencoding(data, size, true), "saving writes header, frame 0 and flags");
  return 0;
}
