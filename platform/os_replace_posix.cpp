// The replace on POSIX files, for the native build: a temporary file of the replace's pattern made
// with O_EXCL beside the target, then rename over it. Names are the platform's: Windows' rules on
// names apply on Windows only. POSIX has no sharing violations: a rename is not held up by another
// process's open file. The file seam's simulated full disk (platform/os_files_native.h) limits
// what a replace may write.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/os_files_native.h"
#include "platform/os_replace.h"

struct OsReplacement {
  std::string target;                 // the file replaced
  std::string temporary;              // the file written first, beside it
  std::string name;                   // the temporary file's name, as recorded in temporariesInFlight
  int fd = -1;                        // the temporary file while open, else -1
  std::unique_ptr<uint8_t[]> buffer;  // osReplaceChunk bytes; not cleared: a small file touches few pages
  size_t used = 0;                    // bytes of buffer not yet written
  size_t room = 0;                    // what the simulated disk still takes
};

namespace {

// Without memory for the words the failure is still told, without them: a temporary file may
// still be there to remove.
bool fail(OsReplaceFailure& failure, OsReplaceStep step, const char* reason) noexcept {
  failure.step = step;
  try {
    failure.reason = reason;
  } catch (const std::bad_alloc&) {
    failure.reason.clear();
  }
  return false;
}

bool failWithErrno(OsReplaceFailure& failure, OsReplaceStep step, int error) noexcept {
  return fail(failure, step, std::strerror(error));
}

// Removes the temporary files of the pattern in `folder` ("" or ending in '/') that replaces which
// never finished left behind (regular files only). Without memory for it the replace goes on, and
// the leftovers wait for a later one. Called with temporariesInFlight.lock held.
void removeLeftovers(const std::string& folder, const TemporaryPattern& pattern, ProcessRunning running) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!listing) return;
  const uint32_t self = static_cast<uint32_t>(getpid());
  try {
    while (const dirent* entry = readdir(listing.get())) {
      if (!isLeftBehind(pattern, entry->d_name, self, running)) continue;
      const std::string path = folder + entry->d_name;
      struct stat info;
      if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
    }
  } catch (const std::bad_alloc&) {
  }
}

// Writes everything, counting against the simulated disk's room.
bool writeAll(OsReplacement& replacement, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    if (replacement.room == 0) {  // the simulated disk is full
      errno = ENOSPC;
      return false;
    }
    const ssize_t written = write(replacement.fd, bytes, std::min(size, replacement.room));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
    replacement.room -= static_cast<size_t>(written);
  }
  return true;
}

bool writeBuffered(OsReplacement& replacement, OsReplaceFailure& failure) {
  const size_t used = replacement.used;
  replacement.used = 0;
  return writeAll(replacement, replacement.buffer.get(), used) || failWithErrno(failure, OsReplaceStep::Writing, errno);
}

// Closes the file when open, removes it, and lets its name go from temporariesInFlight.
void removeTemporary(OsReplacement& replacement) {
  if (replacement.fd >= 0) close(replacement.fd);
  replacement.fd = -1;
  unlink(replacement.temporary.c_str());
  temporaryLanded(replacement.name);
}

}  // namespace

OsReplacement* osBeginReplace(const char* target, const OsReplaceStyle& style, OsReplaceFailure& failure,
                              ProcessRunning running) {
  // Writing into a read-only file fails; a rename over it would not, so it is refused here.
  struct stat info;
  if (stat(target, &info) == 0 && (info.st_mode & 0222) == 0) {
    fail(failure, OsReplaceStep::Checking, "the file is read-only");
    return nullptr;
  }
  std::unique_ptr<OsReplacement> replacement;
  std::string name;  // the copy that goes into temporariesInFlight
  try {
    // Everything that allocates comes before the temporary file, so that nothing is left behind
    // when there is no memory for it.
    replacement.reset(new OsReplacement);
    replacement->target = target;
    replacement->buffer.reset(new uint8_t[osReplaceChunk]);
    replacement->room = nativeFiles.writeLimit;
    const std::string& path = replacement->target;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const TemporaryPattern pattern =
        style.saveName ? saveTemporaryPattern() : outputTemporaryPattern(path.substr(folder.size()), style.suffix);
    const uint32_t self = static_cast<uint32_t>(getpid());
    std::lock_guard<std::mutex> hold(temporariesInFlight.lock);
    if (style.removeLeftovers) removeLeftovers(folder, pattern, running);
    // Room for the entry first: once the file exists, recording it cannot fail.
    temporariesInFlight.names.reserve(temporariesInFlight.names.size() + 1);
    errno = EEXIST;
    for (int attempt = 0; attempt < (pattern.numbered ? temporaryAttempts : 1) && errno == EEXIST; ++attempt) {
      name = temporaryName(pattern, self, attempt);
      replacement->name = name;
      replacement->temporary = folder + name;
      replacement->fd = open(replacement->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (replacement->fd >= 0) {
        temporariesInFlight.names.push_back(std::move(name));
        return replacement.release();
      }
    }
  } catch (const std::bad_alloc&) {
    fail(failure, OsReplaceStep::Checking, "there is no memory for the write");
    return nullptr;
  }
  failWithErrno(failure, OsReplaceStep::MakingTemporary, errno);
  return nullptr;
}

const std::string& osReplacementPath(const OsReplacement* replacement) { return replacement->temporary; }

bool osWriteReplacement(OsReplacement* replacement, const void* bytes, size_t size, OsReplaceFailure& failure) {
  const auto* next = static_cast<const uint8_t*>(bytes);
  if (replacement->used + size > osReplaceChunk && !writeBuffered(*replacement, failure)) return false;
  if (size >= osReplaceChunk)
    return writeAll(*replacement, next, size) || failWithErrno(failure, OsReplaceStep::Writing, errno);
  std::memcpy(replacement->buffer.get() + replacement->used, next, size);
  replacement->used += size;
  return true;
}

bool osWriteReplacementFrom(OsReplacement* replacement, OsByteSource source, void* context, OsReplaceFailure& failure) {
  if (replacement->used > 0 && !writeBuffered(*replacement, failure)) return false;
  while (const size_t produced = source(context, replacement->buffer.get(), osReplaceChunk)) {
    replacement->used = produced;
    if (!writeBuffered(*replacement, failure)) return false;
  }
  return true;
}

bool osCloseReplacement(OsReplacement* replacement, OsReplaceFailure& failure) {
  if (replacement->fd < 0) return true;
  const bool written = replacement->used == 0 || writeBuffered(*replacement, failure);
  const int fd = replacement->fd;
  replacement->fd = -1;
  if (close(fd) != 0 && written) return failWithErrno(failure, OsReplaceStep::Writing, errno);
  return written;
}

bool osFinishReplace(OsReplacement* replacement, OsReplaceFailure& failure) {
  const std::unique_ptr<OsReplacement> owned(replacement);
  bool ok = osCloseReplacement(replacement, failure);
  int error = 0;
  if (ok && rename(replacement->temporary.c_str(), replacement->target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    removeTemporary(*replacement);
  } else {
    temporaryLanded(replacement->name);
  }
  if (error) failWithErrno(failure, OsReplaceStep::Moving, error);
  return ok;
}

void osAbandonReplace(OsReplacement* replacement) {
  if (!replacement) return;
  removeTemporary(*replacement);
  delete replacement;
}

bool osMoveOver(const char* from, const char* to, std::string& why) {
  if (rename(from, to) == 0) return true;
  const int error = errno;
  unlink(from);
  why = std::strerror(error);
  return false;
}
