/*
 * Opens a file as a standard file buffer and lets libsndfile work on it through five callbacks.
 * The file is opened first, then libsndfile over it, and one call closes both in the reverse
 * order. The SoundFile itself is the callbacks' user pointer, so it must stay at the same address
 * while the handle is open. The callbacks also leave the first system error in it, for a more
 * exact message than libsndfile's.
 */
#include "clicks/sound_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/utf8_paths.h"

namespace fs = std::filesystem;

namespace {

std::filebuf& fileOf(void* user) { return static_cast<SoundFile*>(user)->file; }

// A file buffer has one position for reading and writing alike, so every seek names both.
constexpr std::ios::openmode anywhere = std::ios::in | std::ios::out;

// Measured by going to the end and back, so that libsndfile finds the position where it left it.
sf_count_t fileLength(void* user) {
  std::filebuf& file = fileOf(user);
  const std::streampos at = file.pubseekoff(0, std::ios::cur, anywhere);
  const std::streampos end = file.pubseekoff(0, std::ios::end, anywhere);
  file.pubseekpos(at, anywhere);
  return at < 0 || end < 0 ? -1 : static_cast<sf_count_t>(end);
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
  const std::ios::seekdir from = whence == SEEK_SET   ? std::ios::beg
                                 : whence == SEEK_CUR ? std::ios::cur
                                                      : std::ios::end;
  const std::streampos at = fileOf(user).pubseekoff(offset, from, anywhere);
  return at < 0 ? -1 : static_cast<sf_count_t>(at);
}

// libsndfile takes a short count for the end of the file and keeps no reason of its own.
void noteFailure(void* user) {
  std::string& failure = static_cast<SoundFile*>(user)->failure;
  if (failure.empty()) failure = errno ? std::strerror(errno) : "the file cannot be read or written";
}

// A short count with errno still zero is the plain end of the file; only a set errno makes it a
// failure, hence the reset first.
sf_count_t read(void* buffer, sf_count_t count, void* user) {
  errno = 0;
  const sf_count_t got = fileOf(user).sgetn(static_cast<char*>(buffer), count);
  if (got < count && errno) noteFailure(user);
  return got;
}

// Here any short count is a failure, even without an errno. The buffer may hold bytes back, so a
// full disk can show up only at a later write or at the close.
sf_count_t write(const void* buffer, sf_count_t count, void* user) {
  errno = 0;
  const sf_count_t put = fileOf(user).sputn(static_cast<const char*>(buffer), count);
  if (put < count) noteFailure(user);
  return put;
}

sf_count_t tell(void* user) {
  const std::streampos at = fileOf(user).pubseekoff(0, std::ios::cur, anywhere);
  return at < 0 ? -1 : static_cast<sf_count_t>(at);
}

// The order is that of SF_VIRTUAL_IO's members.
SF_VIRTUAL_IO fileIo = {fileLength, seek, read, write, tell};

}  // namespace

bool openFileForSound(const std::string& path, bool write, SoundFile& sound, std::string& reason) {
  const fs::path name = pathOfUtf8(path);
  std::error_code failed;
  const fs::file_status status = fs::status(name, failed);
  if (fs::is_directory(status)) {
    reason = "a folder, not a file";
    return false;
  }
  if (!write && !fs::exists(status)) {
    reason = "no such file";
    return false;
  }
  // A bare file name has an empty parent, meaning the current folder, so there is nothing to
  // check.
  const fs::path folder = name.parent_path();
  if (write && !folder.empty() && !fs::is_directory(folder, failed)) {
    reason = "no such folder: " + utf8OfPath(folder);
    return false;
  }
  // In and out together keep an existing file's contents and do not create a missing file; out
  // alone would empty it.
  const std::ios::openmode mode = std::ios::binary | (write ? anywhere : std::ios::in);
  errno = 0;
  if (name.empty() || !sound.file.open(name, mode)) {
    reason = name.empty() ? "not a valid UTF-8 name" : errno ? std::strerror(errno) : "cannot be opened";
    return false;
  }
  return true;
}

bool openSound(SoundFile& sound, int mode, SF_INFO& info, std::string& reason) {
  sound.sound = sf_open_virtual(&fileIo, mode, &info, &sound);
  // There is no handle after a failed open, so the reason is asked for with null.
  if (!sound.sound) reason = sf_strerror(nullptr);
  return sound.sound != nullptr;
}

bool closeSoundFile(SoundFile& sound, std::string& reason) {
  bool closed = true;
  if (sound.sound) {
    // Asked before sf_close, which frees the handle and the error with it.
    const int failed = sf_error(sound.sound);
    const std::string pending = !sound.failure.empty() ? sound.failure : failed ? sf_error_number(failed) : "";
    const int closing = sf_close(sound.sound);
    sound.sound = nullptr;
    if (failed || closing || !sound.failure.empty()) {
      reason = failed ? pending : sf_error_number(closing);
      closed = false;
    }
  }
  // Only after sf_close, which may still write through the callbacks. An earlier reason is kept
  // over this one.
  if (sound.file.is_open() && !sound.file.close()) {
    if (closed) reason = "the last bytes could not be written";
    closed = false;
  }
  return closed;
}
