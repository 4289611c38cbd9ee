#pragma once
// What every decoded replay must satisfy, whatever the bytes: the checks abort, so libFuzzer
// reports the input that broke them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "replay/replay_codec.h"

inline void fuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "replay fuzz check failed: %s\n", what);
  std::abort();
}

// The bytes a frame replay file would hold for what was decoded: the header and every whole
// record, flag bytes other than "0" written as "1", and each frame either the record's own 4
// bytes (a frame file) or zero (a position file, whose Inputs start at frame 0).
inline std::vector<uint8_t> expectedReencoding(const uint8_t* data, size_t size, bool zeroFrames) {
  const size_t count = (size - 8) / 6;
  std::vector<uint8_t> bytes(data, data + 8 + 6 * count);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* record = bytes.data() + 8 + 6 * i;
    if (zeroFrames) std::memset(record, 0, 4);
    record[4] = record[4] == '0' ? '0' : '1';
    record[5] = record[5] == '0' ? '0' : '1';
  }
  return bytes;
}

// A replay decoded from `size` bytes: nothing when there is no whole record, else exactly the
// whole records, each made as makeInput makes it.
inline void checkDecoded(const Replay* replay, size_t size) {
  if (size < 14) {
    fuzzCheck(replay == nullptr, "fewer than 14 bytes give no replay");
    return;
  }
  fuzzCheck(replay != nullptr, "a whole record gives a replay");
  fuzzCheck(replay->inputs.size() == (size - 8) / 6, "one input per whole record");
  fuzzCheck(replay->inputs.capacity() <= (size - 8) / 6, "no more inputs reserved than records");
  fuzzCheck(replay->name.empty(), "the codec names nothing");
  for (const Input& input : replay->inputs) fuzzCheck(input.reserved == 1, "reserved is 1");
}
