// Writes the seed corpus of the replay fuzz targets into each directory given: the documented
// examples and the awkward shapes (no record, partial tail, odd flag bytes, NaN header).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "replay/replay_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// With a tail of 1 to 5 bytes the addition stays shorter than a 6-byte record, so the number of
// whole records does not change.
Bytes withTail(Bytes bytes, size_t tail) {
  for (size_t i = 0; i < tail; ++i) bytes.push_back(static_cast<uint8_t>('0' + i));
  return bytes;
}

std::vector<Bytes> seeds() {
  Replay sixty;
  sixty.frameInterval = 1.0f / 60.0f;
  sixty.speed = 1.0f;
  sixty.inputs = {makeInput(120, true, false)};
  Replay many = sixty;
  // The frames run from -20 to 253 after the first input's 120, so the seed has both negative
  // frames and a step backwards.
  for (int i = 0; i < 40; ++i) many.inputs.push_back(makeInput(i * 7 - 20, i % 3 == 0, i % 2 == 0));
  Replay empty;
  const Bytes press = encodeFrameReplay(sixty);
  // An empty replay encodes to the 8-byte header alone. The six bytes added next form one record:
  // four of x, lowest byte first, then two '1' flags.
  Bytes position = encodeFrameReplay(empty);
  for (uint8_t b : {0x00, 0x50, 0x9A, 0x44, 0x31, 0x31}) position.push_back(b);  // x 1234.5
  Bytes oddFlags = press;
  // The first record starts at byte 8 and its frame takes four bytes, so its flags are bytes 12
  // and 13. Neither value is '0', so both are expected to be re-encoded as '1'.
  oddFlags[12] = 0x00;
  oddFlags[13] = 0xFF;
  Bytes nanHeader = press;
  std::memset(nanHeader.data(), 0xFF, 8);
  // The first two are shorter than a header. A tail of 5 gives 19 bytes, and (19 - 8) / 6 is still
  // one record.
  return {{},       {0x89, 0x88},       encodeFrameReplay(empty), press,    encodeFrameReplay(many),
          position, withTail(press, 1), withTail(press, 5),       oddFlags, nanHeader};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY...\n", argv[0]);
    return 2;
  }
  const std::vector<Bytes> all = seeds();
  for (int d = 1; d < argc; ++d) {
    for (size_t i = 0; i < all.size(); ++i) {
      const std::string path = std::string(argv[d]) + "/seed" + std::to_string(i);
      std::FILE* file = std::fopen(path.c_str(), "wb");
      if (!file) {
        std::perror(path.c_str());
        return 1;
      }
      // For the empty seed fwrite returns 0, which equals the size, so an empty file counts as
      // written.
      const bool written = std::fwrite(all[i].data(), 1, all[i].size(), file) == all[i].size();
      // Closing comes first in the condition so that the file is closed even after a short write.
      if (std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
