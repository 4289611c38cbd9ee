#pragma once
// What both halves of the file seam do to read a whole file once it is open and its size known:
// room for the size (no read past what was found), then reads until it is full or the file ends.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// readSome(buffer, most) reads up to `most` bytes and returns how many, 0 at the end of the file
// and a negative number on failure. On failure `bytes` is left empty.
template <typename ReadSome>
bool readFileOfSize(unsigned long long size, std::vector<uint8_t>& bytes, ReadSome readSome) {
  bool ok = size <= bytes.max_size();
  if (ok) {
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const long long got = readSome(bytes.data() + done, bytes.size() - done);
    if (got < 0) ok = false;
    if (got <= 0) break;  // the file shrank meanwhile: keep what it still held
    done += static_cast<size_t>(got);
  }
  if (!ok) {
    bytes.clear();
    return false;
  }
  bytes.resize(done);
  return true;
}
