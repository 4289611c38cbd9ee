/*
 * Recognises an MPEG audio stream in an open file buffer and decodes it whole into interleaved
 * floats. libmpg123 reads through callbacks on that same buffer, so its position is shared: the
 * recogniser moves it and then rewinds, and the decoder rewinds again before opening. The decoder
 * fixes the format from the first frame, then appends chunk after chunk until the stream ends or
 * something fails. The buffer stays the caller's and is left open.
 */
#include "clicks/mpeg_audio.h"

#include <mpg123.h>

#include <memory>
#include <vector>

namespace {

// An MPEG audio frame header's first bytes: the frame sync, and a version, layer, bit rate and
// sample rate that are not the reserved values (libsndfile's test).
bool isFrameHeader(const unsigned char* b) {
  return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0 &&
         (b[2] & 0xF0) != 0xF0 && (b[2] & 0x0C) != 0x0C;
}

// A failed seek counts as no bytes, so callers that compare with the count they wanted need no
// second check.
std::streamoff readAt(std::filebuf& file, std::streamoff at, unsigned char* bytes, std::streamsize count) {
  if (file.pubseekpos(at, std::ios::in) < 0) return 0;
  return file.sgetn(reinterpret_cast<char*>(bytes), count);
}

struct HandleCloser {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

mpg123_ssize_t readSome(void* file, void* buffer, size_t count) {
  return static_cast<std::filebuf*>(file)->sgetn(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
}

// Follows lseek: the new offset from the start of the file, or -1 on failure.
off_t seekTo(void* file, off_t offset, int whence) {
  const std::ios::seekdir from = whence == SEEK_SET   ? std::ios::beg
                                 : whence == SEEK_CUR ? std::ios::cur
                                                      : std::ios::end;
  const std::streampos at = static_cast<std::filebuf*>(file)->pubseekoff(offset, from, std::ios::in);
  return at < 0 ? off_t{-1} : static_cast<off_t>(at);
}

}  // namespace

bool looksLikeMpegAudio(std::filebuf& file) {
  unsigned char head[10];
  // Where the next tag or the first frame starts. Size bytes 0, 0, 2, 1 give 2 << 7 | 1 = 257, so
  // without a footer the next read is at 10 + 257 = 267. Each tag moves this on by at least 10, so
  // the loop ends.
  std::streamoff at = 0;
  // ID3v2 tags: "ID3", version, flags (0x10: a footer follows), a size of four 7-bit bytes.
  while (readAt(file, at, head, 10) == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
    at += 10 + (head[5] & 0x10 ? 10 : 0) +
          (std::streamoff{head[6] & 0x7F} << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F));
  const bool mpeg = readAt(file, at, head, 4) == 4 && isFrameHeader(head);
  file.pubseekpos(0, std::ios::in);
  return mpeg;
}

bool decodeMpegAudio(std::filebuf& file, int64_t maxValues, DecodedAudio& audio, std::string& reason) {
  const auto fail = [&](const std::string& why) {
    reason = why;
    return false;
  };
  if (mpg123_init() != MPG123_OK) return fail("the MPEG decoder does not start");
  int failed = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleCloser> handle(mpg123_new(nullptr, &failed));
  if (!handle) return fail(std::string("the MPEG decoder does not start: ") + mpg123_plain_strerror(failed));
  mpg123_handle* decoder = handle.get();
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0);
  // With resampling left on, libmpg123 could report a rate that is not the stream's own.
  mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
  // Floats at the stream's own rate and channels, whatever they are.
  mpg123_format_none(decoder);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  file.pubseekpos(0, std::ios::in);
  // The reader callbacks must be in place before the handle is opened. The null is the cleanup
  // callback: closing the decoder leaves the file open.
  if (mpg123_replace_reader_handle(decoder, readSome, seekTo, nullptr) != MPG123_OK ||
      mpg123_open_handle(decoder, &file) != MPG123_OK)
    return fail(std::string("the MPEG decoder does not start: ") + mpg123_strerror(decoder));
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK)
    return fail("no MPEG audio frame in it could be decoded");
  if (encoding != MPG123_ENC_FLOAT_32 || channels < 1 || channels > 2 || rate <= 0)
    return fail("the MPEG decoder gives no 32-bit float samples of it");
  audio.channels = channels;
  audio.sampleRate = static_cast<int>(rate);
  audio.channelLayout.clear();
  audio.samples.clear();
  std::vector<float> chunk(1 << 14);
  for (;;) {
    size_t bytes = 0;
    const int result = mpg123_read(decoder, chunk.data(), chunk.size() * sizeof(float), &bytes);
    // Stored before the result is looked at, since a call can deliver bytes along with the end of
    // the stream.
    audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + bytes / sizeof(float));
    if (static_cast<int64_t>(audio.samples.size()) > maxValues) return fail("too long for a sample");
    if (result == MPG123_DONE) break;
    // A notice that repeats the first format is harmless. A real change would leave samples of two
    // layouts in one vector, which has a single rate and channel count.
    if (result == MPG123_NEW_FORMAT) {
      long nextRate = 0;
      int nextChannels = 0;
      mpg123_getformat(decoder, &nextRate, &nextChannels, &encoding);
      if (nextRate != rate || nextChannels != channels) return fail("its sample rate or channels change part way");
      continue;
    }
    if (result != MPG123_OK) return fail(std::string("corrupt MPEG audio: ") + mpg123_strerror(decoder));
  }
  return true;
}
