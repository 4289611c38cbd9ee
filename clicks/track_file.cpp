#include "clicks/track_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "clicks/sound_file.h"
#include "clicks/utf8_paths.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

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

SNDFILE* handle(TrackFile& track) { return track.file->sound; }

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
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  const int sub = encoding == TrackEncoding::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16;
  // A plain WAV (the format tag of its samples, no extensible header) is what every editor reads;
  // its sizes are 32-bit, so a track of more than 4 GiB is written as RF64 instead.
  const int64_t dataBytes = frames * 2 * (encoding == TrackEncoding::Float32 ? 4 : 2);
  const int container = isFlacPath(path)                        ? SF_FORMAT_FLAC
                        : dataBytes < (int64_t{1} << 32) - 4096 ? SF_FORMAT_WAV
                                                                : SF_FORMAT_RF64;
  info.format = container | sub;
  auto* file = new SoundFile;
  std::string reason;
  if (!openFileForSound(track.temporaryPath, true, *file, reason) || !openSound(*file, SFM_WRITE, info, reason)) {
    error = path + ": cannot write: " + reason;
    std::string ignored;
    closeSoundFile(*file, ignored);
    delete file;
    std::error_code kept;
    fs::remove(pathOfUtf8(track.temporaryPath), kept);
    return false;
  }
  // libsndfile stamps float WAVs with a PEAK chunk that holds the time of writing; without it the
  // same render gives the same bytes.
  sf_command(file->sound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  track.file = file;
  track.encoding = encoding;
  return true;
}

bool writeTrackFrames(TrackFile& track, const float* frames, size_t count, std::string& error) {
  sf_count_t written;
  if (track.encoding == TrackEncoding::Float32) {
    written = sf_writef_float(handle(track), frames, static_cast<sf_count_t>(count));
  } else {
    track.whole.resize(2 * count);
    for (size_t i = 0; i < 2 * count; ++i)
      track.whole[i] = static_cast<short>(std::lrint(std::clamp(frames[i] * 32767.0f, -32768.0f, 32767.0f)));
    written = sf_writef_short(handle(track), track.whole.data(), static_cast<sf_count_t>(count));
  }
  if (written == static_cast<sf_count_t>(count)) return true;
  error = track.path + ": cannot write: " + sf_strerror(handle(track));
  return false;
}

bool closeTrackFile(TrackFile& track, std::string& error) {
  SoundFile* file = track.file;
  track.file = nullptr;
  std::string reason;
  const bool closed = closeSoundFile(*file, reason);
  delete file;
  if (!closed) error = track.path + ": cannot write: " + reason;
  return closed;
}

void abandonTrackFile(TrackFile& track) {
  if (track.file) {
    std::string ignored;
    closeSoundFile(*track.file, ignored);
    delete track.file;
  }
  track.file = nullptr;
  std::error_code ignored;
  if (!track.temporaryPath.empty()) fs::remove(pathOfUtf8(track.temporaryPath), ignored);
}
