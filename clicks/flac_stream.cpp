#include "clicks/flac_stream.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t segmentValues = size_t{2} * flacBlockFrames * flacSegmentBlocks;
constexpr size_t segmentsAhead = 2 * flacThreads;  // in the queue or being encoded, at most
constexpr int headerBytes = 4 + 4 + 34;            // "fLaC", the STREAMINFO block's header, STREAMINFO

struct Segment {
  std::vector<FLAC__int32> values;  // interleaved stereo
  std::vector<uint8_t> bytes;       // its frames, numbered from 0
  std::vector<size_t> frameEnds;    // where each frame of `bytes` ends
  bool encoded = false;
  std::string failure;  // why it could not be encoded
};

// The CRCs of FLAC frames: CRC-8 with polynomial x^8 + x^2 + x + 1 over the header, CRC-16 with
// x^16 + x^15 + x^2 + 1 over the whole frame; both start at 0, most significant bit first.
template <typename Word, Word polynomial>
constexpr std::array<Word, 256> crcTable() {
  std::array<Word, 256> table{};
  constexpr int bits = 8 * sizeof(Word);
  for (int byte = 0; byte < 256; ++byte) {
    Word crc = static_cast<Word>(byte << (bits - 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<Word>(crc & (Word{1} << (bits - 1)) ? (crc << 1) ^ polynomial : crc << 1);
    table[static_cast<size_t>(byte)] = crc;
  }
  return table;
}
constexpr auto crc8Table = crcTable<uint8_t, 0x07>();
constexpr auto crc16Table = crcTable<uint16_t, 0x8005>();

uint8_t crc8(const uint8_t* bytes, size_t count) {
  uint8_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = crc8Table[crc ^ bytes[i]];
  return crc;
}

uint16_t crc16(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = static_cast<uint16_t>(crc << 8 ^ crc16Table[(crc >> 8) ^ bytes[i]]);
  return crc;
}

// A frame number as FLAC codes it, in the manner of UTF-8: 1 byte below 2^7, else a lead byte and
// 6 bits in each following one.
void appendCodedNumber(std::vector<uint8_t>& out, uint32_t number) {
  if (number < 0x80) {
    out.push_back(static_cast<uint8_t>(number));
    return;
  }
  int following = 1;
  while (following < 5 && number >= (uint32_t{1} << (6 * following + 6 - following))) ++following;
  out.push_back(static_cast<uint8_t>((0xFF00 >> (following + 1)) | (number >> (6 * following))));
  for (int i = following - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(0x80 | ((number >> (6 * i)) & 0x3F)));
}

// Appends `frame` (a whole frame as an encoder wrote it) to `out` with `number` as its frame number.
void appendRenumbered(std::vector<uint8_t>& out, const uint8_t* frame, size_t size, uint32_t number) {
  // Sync and blocking strategy (2 bytes), block size and sample rate codes, channels and sample
  // size, then the coded number (its length in the lead byte's ones), then the block size when
  // its code is 6 (1 byte) or 7 (2), the sample rate when its code is 12 (1) or 13 and 14 (2).
  size_t leadingOnes = 0;
  while (leadingOnes < 7 && (frame[4] & (0x80 >> leadingOnes))) ++leadingOnes;
  const size_t at = 4 + (leadingOnes == 0 ? 1 : leadingOnes);
  const int sizeCode = frame[2] >> 4, rateCode = frame[2] & 0x0F;
  const size_t extra = (sizeCode == 6   ? 1
                        : sizeCode == 7 ? 2
                                        : 0) +
                       (rateCode == 12                     ? 1
                        : rateCode >= 13 && rateCode <= 14 ? 2
                                                           : 0);
  const size_t headerEnd = at + extra + 1;  // past the CRC-8
  const size_t start = out.size();
  out.insert(out.end(), frame, frame + 4);
  appendCodedNumber(out, number);
  out.insert(out.end(), frame + at, frame + at + extra);
  out.push_back(crc8(out.data() + start, out.size() - start));
  out.insert(out.end(), frame + headerEnd, frame + size - 2);
  const uint16_t crc = crc16(out.data() + start, out.size() - start);
  out.push_back(static_cast<uint8_t>(crc >> 8));
  out.push_back(static_cast<uint8_t>(crc));
}

FLAC__StreamEncoderWriteStatus keepFrame(const FLAC__StreamEncoder*, const FLAC__byte* bytes, size_t count,
                                         uint32_t samples, uint32_t, void* context) {
  if (samples == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;  // the segment's own stream header
  Segment& segment = *static_cast<Segment*>(context);
  try {  // no exception may pass through libFLAC
    segment.bytes.insert(segment.bytes.end(), bytes, bytes + count);
    segment.frameEnds.push_back(segment.bytes.size());
  } catch (const std::bad_alloc&) {
    segment.failure = "out of memory for the encoded FLAC frames";
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

bool encodeSegment(FLAC__StreamEncoder* encoder, int sampleRate, Segment& segment) {
  FLAC__stream_encoder_set_channels(encoder, 2);
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, static_cast<uint32_t>(sampleRate));
  FLAC__stream_encoder_set_compression_level(encoder, 1);
  FLAC__stream_encoder_set_blocksize(encoder, flacBlockFrames);
  bool encoded = FLAC__stream_encoder_init_stream(encoder, keepFrame, nullptr, nullptr, nullptr, &segment) ==
                     FLAC__STREAM_ENCODER_INIT_STATUS_OK &&
                 FLAC__stream_encoder_process_interleaved(encoder, segment.values.data(),
                                                          static_cast<uint32_t>(segment.values.size() / 2));
  // Its state says what failed until finishing resets it.
  std::string reason =
      encoded ? "" : std::string("FLAC encoder: ") + FLAC__stream_encoder_get_resolved_state_string(encoder);
  if (!FLAC__stream_encoder_finish(encoder) && encoded) {
    encoded = false;
    reason = "FLAC encoder: the segment's last frame could not be encoded";
  }
  if (!encoded && segment.failure.empty()) segment.failure = reason;
  segment.values = {};
  return encoded;
}

}  // namespace

struct FlacStream {
  std::filebuf* file = nullptr;
  int sampleRate = 0;
  std::vector<std::thread> encoders;
  std::mutex lock;  // over the queue and `stopping`
  std::condition_variable changed;
  std::deque<std::unique_ptr<Segment>> queue;  // in the stream's order: encoded or not, not yet written
  size_t taken = 0;                            // of `queue`'s segments, how many an encoder has taken
  bool stopping = false;
  // The writer's, not shared:
  std::vector<FLAC__int32> pending;  // values not yet a whole segment
  std::vector<uint8_t> renumbered;   // a segment's frames as written
  uint32_t frames = 0;               // written
  uint64_t samples = 0;              // per channel, written
  size_t smallestFrame = 0, largestFrame = 0;
  std::string failure;  // why the stream cannot go on
};

namespace {

void encodeSegments(FlacStream& stream) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  for (;;) {
    Segment* segment;
    {
      std::unique_lock<std::mutex> held(stream.lock);
      stream.changed.wait(held, [&] { return stream.stopping || stream.taken < stream.queue.size(); });
      if (stream.taken == stream.queue.size()) break;
      segment = stream.queue[stream.taken++].get();
    }
    if (!encoder)
      segment->failure = "out of memory for the FLAC encoder";
    else
      encodeSegment(encoder, stream.sampleRate, *segment);
    {
      std::lock_guard<std::mutex> held(stream.lock);
      segment->encoded = true;
    }
    stream.changed.notify_all();
  }
  if (encoder) FLAC__stream_encoder_delete(encoder);
}

bool writeBytes(FlacStream& stream, const uint8_t* bytes, size_t count) {
  errno = 0;
  if (stream.file->sputn(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count)) ==
      static_cast<std::streamsize>(count))
    return true;
  stream.failure = errno ? std::strerror(errno) : "the file cannot be written";
  return false;
}

// Writes the segments at the queue's front that are encoded; with `all`, waits for each in turn
// until the queue is empty. With `room`, stops once a segment more may be queued.
bool writeEncoded(FlacStream& stream, bool all, bool room) {
  for (;;) {
    std::unique_ptr<Segment> segment;
    {
      std::unique_lock<std::mutex> held(stream.lock);
      if (room && stream.queue.size() < segmentsAhead) return true;
      if (all || room) stream.changed.wait(held, [&] { return stream.queue.empty() || stream.queue.front()->encoded; });
      if (stream.queue.empty() || !stream.queue.front()->encoded) return true;
      segment = std::move(stream.queue.front());
      stream.queue.pop_front();
      --stream.taken;
    }
    if (!segment->failure.empty()) {
      stream.failure = segment->failure;
      return false;
    }
    stream.renumbered.clear();
    size_t start = 0;
    for (const size_t end : segment->frameEnds) {
      const size_t before = stream.renumbered.size();
      appendRenumbered(stream.renumbered, segment->bytes.data() + start, end - start, stream.frames++);
      const size_t size = stream.renumbered.size() - before;
      stream.smallestFrame = stream.smallestFrame == 0 ? size : std::min(stream.smallestFrame, size);
      stream.largestFrame = std::max(stream.largestFrame, size);
      start = end;
    }
    if (!writeBytes(stream, stream.renumbered.data(), stream.renumbered.size())) return false;
  }
}

// Queues values [0, count) of `pending` as a segment, once there is room.
bool queueSegment(FlacStream& stream, size_t count) {
  if (!writeEncoded(stream, false, true)) return false;
  auto segment = std::make_unique<Segment>();
  segment->values.assign(stream.pending.begin(), stream.pending.begin() + static_cast<std::ptrdiff_t>(count));
  stream.pending.erase(stream.pending.begin(), stream.pending.begin() + static_cast<std::ptrdiff_t>(count));
  stream.samples += count / 2;
  {
    std::lock_guard<std::mutex> held(stream.lock);
    stream.queue.push_back(std::move(segment));
  }
  stream.changed.notify_all();
  return true;
}

void appendBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// "fLaC", then the one metadata block: STREAMINFO, marked as the last block.
std::vector<uint8_t> streamHeader(const FlacStream& stream) {
  std::vector<uint8_t> header = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
  appendBigEndian(header, flacBlockFrames, 2);  // smallest block (the last may be shorter)
  appendBigEndian(header, flacBlockFrames, 2);  // largest block
  appendBigEndian(header, stream.smallestFrame, 3);
  appendBigEndian(header, stream.largestFrame, 3);
  // 20 bits of sample rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of samples.
  appendBigEndian(header,
                  uint64_t{static_cast<uint32_t>(stream.sampleRate)} << 44 | uint64_t{1} << 41 | uint64_t{15} << 36 |
                      (stream.samples & 0xFFFFFFFFFull),
                  8);
  header.resize(headerBytes, 0);  // the MD5: not computed
  return header;
}

// Ends the encoders' threads; segments that none has taken are not encoded.
void stopEncoders(FlacStream& stream) {
  {
    std::lock_guard<std::mutex> held(stream.lock);
    stream.stopping = true;
    stream.queue.resize(stream.taken);
  }
  stream.changed.notify_all();
  for (std::thread& encoder : stream.encoders) encoder.join();
}

}  // namespace

FlacStream* openFlacStream(std::filebuf& file, int sampleRate, std::string& reason) {
  auto stream = std::make_unique<FlacStream>();
  stream->file = &file;
  stream->sampleRate = sampleRate;
  const std::vector<uint8_t> placeholder(headerBytes, 0);  // the header, once its numbers are known
  if (!writeBytes(*stream, placeholder.data(), placeholder.size())) {
    reason = stream->failure;
    return nullptr;
  }
  try {
    for (int i = 0; i < flacThreads; ++i) stream->encoders.emplace_back(encodeSegments, std::ref(*stream));
  } catch (const std::system_error& failed) {
    stopEncoders(*stream);
    reason = std::string("cannot start the threads that encode FLAC: ") + failed.what();
    return nullptr;
  }
  return stream.release();
}

bool writeFlacFrames(FlacStream& stream, const int32_t* values, size_t frames, std::string& reason) {
  if (stream.failure.empty()) {
    stream.pending.insert(stream.pending.end(), values, values + 2 * frames);
    while (stream.failure.empty() && stream.pending.size() >= segmentValues && queueSegment(stream, segmentValues)) {
    }
    if (stream.failure.empty()) writeEncoded(stream, false, false);
  }
  reason = stream.failure;
  return stream.failure.empty();
}

bool closeFlacStream(FlacStream* stream, bool keep, std::string& reason) {
  bool written = keep && stream->failure.empty() &&
                 (stream->pending.empty() || queueSegment(*stream, stream->pending.size())) &&
                 writeEncoded(*stream, true, false);
  stopEncoders(*stream);
  if (written) {
    const std::vector<uint8_t> header = streamHeader(*stream);
    written = stream->file->pubseekpos(0, std::ios::out) == 0 && writeBytes(*stream, header.data(), header.size());
    if (!written && stream->failure.empty()) stream->failure = "the stream header cannot be written";
  }
  reason = stream->failure;
  delete stream;
  return written;
}
