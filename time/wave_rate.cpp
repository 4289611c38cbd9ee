/*
 * Finds a WAV file's sample rate by walking its RIFF chunks to the "fmt " one. waveFileRate passes
 * on at most the first 64 KiB, and waveRateOf does the checking; a 0 comes with the reason in why,
 * which is left alone on success.
 */
#include "time/wave_rate.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/os_stdio.h"

namespace {

uint32_t le32(const uint8_t* bytes) {
  // The top byte is made unsigned first: as an int, 0x80 or more shifted by 24 would overflow.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Enough for the header chunks that come before "fmt " in the files of any common writer.
constexpr size_t headerBytes = 64 * 1024;

}  // namespace

uint32_t waveRateOf(const uint8_t* bytes, size_t size, std::string& why) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    why = "it is not a WAV file, and only a WAV file's sample rate is read";
    return 0;
  }
  size_t at = 12;
  while (at + 8 <= size) {
    const uint32_t length = le32(bytes + at + 4);
    if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
      if (length < 16 || at + 8 + 8 > size) break;
      const uint32_t rate = le32(bytes + at + 8 + 4);
      if (rate == 0) break;
      return rate;
    }
    // A chunk of 5 bytes at 12 takes 8 + 5 + 1, so the next begins at 26.
    at += 8 + static_cast<size_t>(length) + (length & 1);  // chunks are padded to even lengths
  }
  why = "its WAV header gives no sample rate";
  return 0;
}

uint32_t waveFileRate(const std::string& path, std::string& why) {
  std::FILE* file = osOpenFile(path.c_str(), "rb");
  if (!file) {
    why = "it cannot be opened";
    return 0;
  }
  std::vector<uint8_t> header(headerBytes);
  const size_t read = std::fread(header.data(), 1, header.size(), file);
  std::fclose(file);
  return waveRateOf(header.data(), read, why);
}
