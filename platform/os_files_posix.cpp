// The file seam on POSIX files, for the native build; a replace goes through platform/os_replace.h
// in the save's style, as on Windows. Names are the platform's: Windows' rules on names apply on
// Windows only. POSIX has no sharing violations: an open is not held up by another process's
// open file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/os_file_reading.h"
#include "platform/os_files.h"
#include "platform/os_files_native.h"

NativeFiles nativeFiles;

namespace {

// Replay paths use a backslash as their one separator (names cannot hold one).
std::string posixPath(const char* path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

}  // namespace

bool osEnsureDirectory(const char* path) { return mkdir(posixPath(path).c_str(), 0777) == 0 || errno == EEXIST; }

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
  OsReplaceFailure failure;
  if (osReplaceWith(posixPath(path).c_str(), osSaveStyle, source, context, failure)) return true;
  if (why) *why = describeReplaceFailure(failure);
  return false;
}

void osRemoveFile(const char* path) { unlink(posixPath(path).c_str()); }

bool osIsFolder(const char* path) {
  struct stat status;
  return stat(posixPath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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
