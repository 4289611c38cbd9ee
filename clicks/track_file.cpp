#include "clicks/track_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "clicks/flac_stream.h"
#include "clicks/sound_file.h"

// A block of the track as the file holds its samples.
struct TrackBlock {
  std::vector<float> floats;   // Float32: the mixed values
  std::vector<int32_t> whole;  // Pcm16: round(value x 32767), clipped
  size_t frames = 0;
};

struct TrackWriter {
  SoundFile file;              // the temporary file; its libsndfile handle for a WAV
  FlacStream* flac = nullptr;  // for a FLAC, libFLAC's stream into the file
  TrackEncoding encoding = TrackEncoding::Pcm16;
  std::thread thread;  // writes each block handed over
  std::mutex lock;     // over the fields below
  std::condition_variable changed;
  TrackBlock next;      // the render's: the block being made ready to hand over
  TrackBlock handed;    // the block handed over and not yet taken by the thread
  bool full = false;    // `handed` holds a block
  bool done = false;    // no more blocks come (or none of them is wanted any more)
  std::string failure;  // why a block could not be written; the thread then stops
};

namespace {

bool endsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  return true;
}

// Writes one block into the file; the reason when it cannot.
std::string writeBlock(TrackWriter& writer, const TrackBlock& block, std::vector<short>& narrow) {
  const sf_count_t count = static_cast<sf_count_t>(block.frames);
  std::string reason;
  if (writer.flac) return writeFlacFrames(*writer.flac, block.whole.data(), block.frames, reason) ? "" : reason;
  sf_count_t written;
  if (writer.encoding == TrackEncoding::Float32) {
    written = sf_writef_float(writer.file.sound, block.floats.data(), count);
  } else {
    narrow.assign(block.whole.begin(), block.whole.begin() + static_cast<std::ptrdiff_t>(2 * block.frames));
    written = sf_writef_short(writer.file.sound, narrow.data(), count);
  }
  if (written == count) return "";
  return writer.file.failure.empty() ? sf_strerror(writer.file.sound) : writer.file.failure;
}

void writeHandedBlocks(TrackWriter& writer) {
  TrackBlock block;
  std::vector<short> narrow;  // a WAV's 16-bit values
  for (;;) {
    {
      std::unique_lock<std::mutex> held(writer.lock);
      writer.changed.wait(held, [&] { return writer.full || writer.done; });
      if (!writer.full) return;
      std::swap(block, writer.handed);
      writer.full = false;
    }
    writer.changed.notify_all();
    std::string failure;
    try {
      failure = writeBlock(writer, block, narrow);
    } catch (const std::bad_alloc&) {  // on a thread of its own: nothing else would catch it
      failure = "out of memory";
    }
    if (!failure.empty()) {
      std::lock_guard<std::mutex> held(writer.lock);
      writer.failure = std::move(failure);
      writer.done = true;
      writer.changed.notify_all();
      return;
    }
  }
}

// Lets the thread write what is handed over, then waits for it to end. The reason of a block
// that could not be written, else empty.
std::string finishWriting(TrackWriter& writer) {
  {
    std::lock_guard<std::mutex> held(writer.lock);
    writer.done = true;
  }
  writer.changed.notify_all();
  writer.thread.join();
  return writer.failure;
}

}  // namespace

bool isFlacPath(const std::string& path) { return endsWithNoCase(path, ".flac"); }

bool checkTrackPath(const std::string& path, TrackEncoding encoding, std::string& error) {
  if (endsWithNoCase(path, ".wav")) return true;
  if (endsWithNoCase(path, ".flac")) {
    if (encoding == TrackEncoding::Pcm16) return true;
    error = path + ": FLAC holds whole-number samples only; write float samples to a .wav";
    return false;
  }
  error = path + ": the click track is written as .wav or .flac";
  return false;
}

bool openTrackFile(const std::string& path, int sampleRate, TrackEncoding encoding, int64_t frames, TrackFile& track,
                   std::string& error, ProcessRunning running) {
  if (!checkTrackPath(path, encoding, error)) return false;
  track.path = path;
  OsReplaceFailure failure;
  track.replacement = osBeginReplace(path.c_str(), osTrackStyle, failure, running);
  // libsndfile writes the temporary file by its path, through a file stream of its own.
  if (!track.replacement || !osCloseReplacement(track.replacement, failure)) {
    abandonTrackFile(track);
    error = path + ": cannot write: " + failure.reason;
    return false;
  }
  auto* writer = new TrackWriter;
  writer->encoding = encoding;
  std::string reason;
  bool opened = openFileForSound(osReplacementPath(track.replacement), true, writer->file, reason);
  if (opened && isFlacPath(path)) {
    writer->flac = openFlacStream(writer->file.file, sampleRate, reason);
    opened = writer->flac != nullptr;
  } else if (opened) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    // A plain WAV (the format tag of its samples, no extensible header) is what every editor
    // reads; its sizes are 32-bit, so a track of more than 4 GiB is written as RF64 instead.
    const bool floats = encoding == TrackEncoding::Float32;
    const int64_t dataBytes = frames * 2 * (floats ? 4 : 2);
    info.format = (dataBytes < (int64_t{1} << 32) - 4096 ? SF_FORMAT_WAV : SF_FORMAT_RF64) |
                  (floats ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    opened = openSound(writer->file, SFM_WRITE, info, reason);
    // libsndfile stamps float WAVs with a PEAK chunk that holds the time of writing; without it
    // the same render gives the same bytes.
    if (opened) sf_command(writer->file.sound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  }
  if (opened) {
    try {
      writer->thread = std::thread(writeHandedBlocks, std::ref(*writer));
    } catch (const std::system_error& failed) {
      reason = std::string("cannot start the thread that writes it: ") + failed.what();
      opened = false;
    }
  }
  if (!opened) {
    error = path + ": cannot write: " + reason;
    std::string ignored;
    if (writer->flac) closeFlacStream(writer->flac, false, ignored);
    closeSoundFile(writer->file, ignored);
    delete writer;
    abandonTrackFile(track);
    return false;
  }
  track.writer = writer;
  return true;
}

bool writeTrackFrames(TrackFile& track, const float* frames, size_t count, std::string& error) {
  TrackWriter& writer = *track.writer;
  TrackBlock& next = writer.next;
  next.frames = count;
  if (writer.encoding == TrackEncoding::Float32) {
    next.floats.assign(frames, frames + 2 * count);
  } else {
    next.whole.resize(2 * count);
    for (size_t i = 0; i < 2 * count; ++i)
      next.whole[i] = static_cast<int32_t>(std::lrint(std::clamp(frames[i] * 32767.0f, -32768.0f, 32767.0f)));
  }
  {
    std::unique_lock<std::mutex> held(writer.lock);
    writer.changed.wait(held, [&] { return !writer.full || !writer.failure.empty(); });
    if (!writer.failure.empty()) {
      error = track.path + ": cannot write: " + writer.failure;
      return false;
    }
    std::swap(writer.handed, next);
    writer.full = true;
  }
  writer.changed.notify_all();
  return true;
}

bool closeTrackFile(TrackFile& track, std::string& error) {
  TrackWriter* writer = track.writer;
  track.writer = nullptr;
  std::string reason = finishWriting(*writer), closing;
  bool closed = reason.empty();
  if (writer->flac && !closeFlacStream(writer->flac, closed, closing) && closed) {
    reason = closing;
    closed = false;
  }
  if (!closeSoundFile(writer->file, closing) && closed) {
    reason = closing;
    closed = false;
  }
  delete writer;
  if (!closed) error = track.path + ": cannot write: " + reason;
  return closed;
}

bool placeTrackFile(TrackFile& track, std::string& error) {
  OsReplaceFailure failure;
  const bool placed = osFinishReplace(track.replacement, failure);
  track.replacement = nullptr;
  if (!placed) error = track.path + ": cannot write: " + failure.reason;
  return placed;
}

void abandonTrackFile(TrackFile& track) {
  if (TrackWriter* writer = track.writer) {
    {
      std::lock_guard<std::mutex> held(writer->lock);
      writer->full = false;  // the block handed over is not wanted
    }
    finishWriting(*writer);
    std::string ignored;
    if (writer->flac) closeFlacStream(writer->flac, false, ignored);
    closeSoundFile(writer->file, ignored);
    delete writer;
  }
  track.writer = nullptr;
  osAbandonReplace(track.replacement);
  track.replacement = nullptr;
}
