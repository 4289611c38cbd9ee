#include "clicks/track_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "clicks/flac_stream.h"
#include "clicks/sound_file.h"
#include "clicks/utf8_paths.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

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

bool startsWithNoCase(const std::string& text, const std::string& start) {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i])))
      return false;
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

std::string temporaryFileBeside(const std::string& path, const char* suffix) {
  // The process id keeps two renders of the same output from sharing a temporary file.
  return path + "." + std::to_string(getpid()) + suffix;
}

void removeStaleTemporaries(const std::string& path, const std::function<bool(int)>& running) {
  const fs::path output = pathOfUtf8(path);
  const std::string prefix = utf8OfPath(output.filename()) + ".";
  fs::path folder = output.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code failed;
  for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
    const std::string name = utf8OfPath(it->path().filename());
    if (name.size() <= prefix.size() + 5 || !endsWithNoCase(name, ".part") || !startsWithNoCase(name, prefix)) continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const int id = std::stoi(digits);
    std::error_code ignored;
    // One of this process's id is a dead process's too: this render has not made its own yet.
    if (id == static_cast<int>(getpid()) || !running(id)) fs::remove(it->path(), ignored);
  }
}

bool replaceWithTemporary(const std::string& temporaryPath, const std::string& path, std::string& error) {
  std::error_code failed;
  fs::rename(pathOfUtf8(temporaryPath), pathOfUtf8(path), failed);
  if (!failed) return true;
  std::error_code ignored;
  fs::remove(pathOfUtf8(temporaryPath), ignored);
  error = path + ": cannot write: " + failed.message();
  return false;
}

bool openTrackFile(const std::string& path, int sampleRate, TrackEncoding encoding, int64_t frames, TrackFile& track,
                   std::string& error) {
  if (!checkTrackPath(path, encoding, error)) return false;
  track.path = path;
  track.temporaryPath = temporaryFileBeside(path, ".part");
  auto* writer = new TrackWriter;
  writer->encoding = encoding;
  std::string reason;
  bool opened = openFileForSound(track.temporaryPath, true, writer->file, reason);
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
    std::error_code kept;
    fs::remove(pathOfUtf8(track.temporaryPath), kept);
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
  std::error_code ignored;
  if (!track.temporaryPath.empty()) fs::remove(pathOfUtf8(track.temporaryPath), ignored);
}
