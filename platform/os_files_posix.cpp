// The file seam on POSIX files, for the native build: the same one-step replace as on Windows
// (a temporary file of a name of its own beside the target, then rename over it), with the same
// removal of the temporary files that saves which never finished left in the folder. Names are
// the platform's: Windows' rules on names apply on Windows only. POSIX has no sharing
// violations: an open or a rename is not held up by another process's open file.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/os_file_reading.h"
#include "platform/os_files.h"
#include "platform/os_files_native.h"
#include "platform/save_temporaries.h"

NativeFiles nativeFiles;

namespace {

// Replay paths use a backslash as their one separator (names cannot hold one).
std::string posixPath(const char* path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

// Writes everything, counting against the simulated disk's room.
bool writeAll(int fd, const uint8_t* bytes, size_t size, size_t& room) {
  while (size > 0) {
    if (room == 0) {  // the simulated disk is full
      errno = ENOSPC;
      return false;
    }
    const ssize_t written = write(fd, bytes, std::min(size, room));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
    room -= static_cast<size_t>(written);
  }
  return true;
}

bool writeFrom(int fd, OsByteSource source, void* context, uint8_t* buffer) {
  size_t room = nativeFiles.writeLimit;
  while (const size_t produced = source(context, buffer, osReplaceChunk)) {
    if (!writeAll(fd, buffer, produced, room)) return false;
  }
  return true;
}

// Whether the process of that id has ended (one that is not ours to signal still runs).
ProcessState processState(uint32_t processId) {
  if (processId > static_cast<uint32_t>(INT32_MAX)) return ProcessState::Ended;  // no such process id
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH ? ProcessState::Running : ProcessState::Ended;
}

// Removes the temporary files in `folder` ("" or ending in '/') that saves which never finished
// left behind (regular files only). Without memory for it the save goes on, and the leftovers
// wait for a later one. Called with savesInFlight.lock held.
void removeLeftovers(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!listing) return;
  const uint32_t self = static_cast<uint32_t>(getpid());
  try {
    while (const dirent* entry = readdir(listing.get())) {
      if (!isLeftBehind(entry->d_name, self, processState)) continue;
      const std::string path = folder + entry->d_name;
      struct stat info;
      if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
    }
  } catch (const std::bad_alloc&) {
  }
}

// A new file of a short name of its own in `folder`, so that any name can be saved; its attempt
// goes into savesInFlight. -1 with errno when none can be made.
int createTemporary(const std::string& folder, std::string& temporary, int& attempt) {
  std::lock_guard<std::mutex> hold(savesInFlight.lock);
  removeLeftovers(folder);
  // Room for the entry first: once the file exists, recording it cannot fail.
  savesInFlight.attempts.reserve(savesInFlight.attempts.size() + 1);
  errno = EEXIST;
  for (attempt = 0; attempt < saveTemporaryAttempts && errno == EEXIST; ++attempt) {
    temporary = folder + saveTemporaryName(static_cast<uint32_t>(getpid()), attempt);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      savesInFlight.attempts.push_back(attempt);
      return fd;
    }
  }
  return -1;
}

}  // namespace

bool osEnsureDirectory(const char* path) { return mkdir(posixPath(path).c_str(), 0777) == 0 || errno == EEXIST; }

bool osPathExists(const char* path) {
  struct stat info;
  return stat(posixPath(path).c_str(), &info) == 0;
}

bool osReadFile(const char* path, std::vector<uint8_t>& bytes, std::string* why) {
  // Non-blocking, so that a pipe of that name cannot hold the game; only regular files are read.
  const int fd = open(posixPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (why && errno != ENOENT && errno != ENOTDIR) *why = std::strerror(errno);
    return false;
  }
  struct stat info;
  int readError = 0;
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
  const bool ok =
      regular && readFileOfSize(static_cast<unsigned long long>(info.st_size), bytes, [&](uint8_t* into, size_t most) {
        ssize_t got;
        do got = read(fd, into, most);
        while (got < 0 && errno == EINTR);
        if (got < 0) readError = errno;
        return static_cast<long long>(got);
      });
  close(fd);
  if (!ok) bytes.clear();
  if (regular && !ok && why) *why = readError ? std::strerror(readError) : "it does not fit in the memory left";
  return ok;
}

bool osReplaceFileFrom(const char* path, OsByteSource source, void* context, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  const std::string target = posixPath(path);
  // Writing into a read-only file fails; a rename over it would not, so it is refused here.
  struct stat info;
  if (stat(target.c_str(), &info) == 0 && (info.st_mode & 0222) == 0) return fail("the file is read-only");
  // The write buffer is made before the temporary file, so that nothing is left behind when
  // there is no memory for it. It is not cleared: a small replay touches only the pages it fills.
  std::unique_ptr<uint8_t[]> buffer;
  try {
    buffer.reset(new uint8_t[osReplaceChunk]);
  } catch (const std::bad_alloc&) {
    return fail("there is no memory for the write");
  }
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string temporary;
  int attempt = 0;
  const int fd = createTemporary(folder, temporary, attempt);
  if (fd < 0) return fail(std::string("no temporary file could be made: ") + std::strerror(errno));
  errno = 0;
  bool ok = writeFrom(fd, source, context, buffer.get());
  std::string reason = ok ? "" : std::string("writing failed: ") + std::strerror(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    reason = std::string("writing failed: ") + std::strerror(errno);
  }
  if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    reason = std::string("the file could not be replaced: ") + std::strerror(errno);
  }
  if (!ok) unlink(temporary.c_str());
  saveLanded(attempt);
  if (!ok) return fail(reason);
  return true;
}

void osShowMessage(const char* caption, const char* text) {
  ++nativeFiles.messageCount;
  nativeFiles.messageCaption = caption;
  nativeFiles.messageText = text;
}

void osOpenInShell(const char* path) {
  ++nativeFiles.shellOpenCount;
  nativeFiles.shellOpenPath = path;
}
