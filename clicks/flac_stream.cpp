#include "clicks/flac_stream.h"

#include <FLAC/stream_encoder.h>

#include <cerrno>
#include <cstring>

struct FlacStream {
  FLAC__StreamEncoder* encoder = nullptr;
  std::filebuf* file = nullptr;
  std::string failure;  // why the file could not be written, from the callbacks
};

namespace {

FLAC__StreamEncoderWriteStatus writeBytes(const FLAC__StreamEncoder*, const FLAC__byte* bytes, size_t count, uint32_t,
                                          uint32_t, void* context) {
  FlacStream& stream = *static_cast<FlacStream*>(context);
  errno = 0;
  if (stream.file->sputn(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count)) ==
      static_cast<std::streamsize>(count))
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  stream.failure = errno ? std::strerror(errno) : "the file cannot be written";
  return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus seekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* context) {
  FlacStream& stream = *static_cast<FlacStream*>(context);
  return stream.file->pubseekpos(static_cast<std::streamoff>(offset), std::ios::out) < 0
             ? FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR
             : FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus tellWhere(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* context) {
  const std::streampos at = static_cast<FlacStream*>(context)->file->pubseekoff(0, std::ios::cur, std::ios::out);
  if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
  *offset = static_cast<FLAC__uint64>(at);
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

std::string reasonOf(const FlacStream& stream) {
  if (!stream.failure.empty()) return stream.failure;
  return std::string("FLAC encoder: ") + FLAC__stream_encoder_get_resolved_state_string(stream.encoder);
}

}  // namespace

FlacStream* openFlacStream(std::filebuf& file, int sampleRate, std::string& reason) {
  auto* stream = new FlacStream;
  stream->file = &file;
  stream->encoder = FLAC__stream_encoder_new();
  if (!stream->encoder) {
    delete stream;
    reason = "out of memory for the FLAC encoder";
    return nullptr;
  }
  FLAC__StreamEncoder* encoder = stream->encoder;
  FLAC__stream_encoder_set_channels(encoder, 2);
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, static_cast<uint32_t>(sampleRate));
  FLAC__stream_encoder_set_compression_level(encoder, 1);
  if (FLAC__stream_encoder_init_stream(encoder, writeBytes, seekTo, tellWhere, nullptr, stream) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    reason = reasonOf(*stream);
    FLAC__stream_encoder_delete(encoder);
    delete stream;
    return nullptr;
  }
  return stream;
}

bool writeFlacFrames(FlacStream& stream, const int32_t* values, size_t frames, std::string& reason) {
  if (FLAC__stream_encoder_process_interleaved(stream.encoder, values, static_cast<uint32_t>(frames))) return true;
  reason = reasonOf(stream);
  return false;
}

bool closeFlacStream(FlacStream* stream, std::string& reason) {
  const bool finished = FLAC__stream_encoder_finish(stream->encoder) != 0 && stream->failure.empty();
  if (!finished) reason = reasonOf(*stream);
  FLAC__stream_encoder_delete(stream->encoder);
  delete stream;
  return finished;
}
