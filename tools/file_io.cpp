/*
 * Reads a whole file into memory, and writes one through a callback supplied by the caller; the
 * path "-" switches either to a standard stream. The callback gets a sink that throws when a write
 * fails, so an error leaves the callback at once and the unfinished replacement is abandoned. The
 * replacement is finished only after the callback has returned.
 */
#include "tools/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/os_replace.h"
#include "platform/os_stdio.h"
#include "platform/utf8_paths.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw std::runtime_error(path + ": " + reason);
}

// Replays are bytes: no newline translation on Windows.
void setBinary([[maybe_unused]] std::FILE* stream) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);
#endif
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::vector<uint8_t> readWholeFile(const std::string& path) {
  // Owns only a file opened here; stdin is used through the plain pointer and so is never closed.
  std::unique_ptr<std::FILE, FileCloser> opened;
  std::FILE* file = stdin;
  if (path == standardStream) {
    setBinary(stdin);
  } else {
    std::error_code error;
    // On POSIX systems fopen can open a directory for reading and only the read fails, so it is
    // caught here. When the check itself errors, the open below reports the reason.
    if (fs::is_directory(pathOfUtf8(path), error)) fail(path, "is a directory, not a replay file");
    opened.reset(osOpenFile(path.c_str(), "rb"));
    if (!opened) fail(path, std::string("cannot open: ") + std::strerror(errno));
    file = opened.get();
  }
  // Read straight into room made from the file's size when it has one; whatever follows (a
  // file that grew, standard input) in pieces.
  std::vector<uint8_t> bytes;
  if (path != standardStream) {
    std::error_code error;
    const auto size = fs::file_size(pathOfUtf8(path), error);
    if (!error && size < bytes.max_size()) {
      bytes.resize(static_cast<size_t>(size));
      // Cuts the vector to what was really read: if 4096 bytes were expected and 4000 came, it
      // ends at 4000. A reported size of 0 reads nothing here and leaves all to the loop.
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
  }
  uint8_t chunk[1 << 16];
  while (const size_t got = std::fread(chunk, 1, sizeof chunk, file)) bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 both at the end and on an error; only ferror tells a complete file from a
  // broken read.
  if (std::ferror(file))
    fail(path == standardStream ? "standard input" : path, std::string("cannot read: ") + std::strerror(errno));
  return bytes;
}

void writeFileThrough(const std::string& path, const std::function<void(ByteSink)>& write) {
  if (path == standardStream) {
    setBinary(stdout);
    const ByteSink sink{[](void*, const char* data, size_t size) {
                          if (std::fwrite(data, 1, size, stdout) != size)
                            fail(standardStream, std::string("cannot write: ") + std::strerror(errno));
                        },
                        nullptr};
    write(sink);
    // Bytes may still sit in the stream's buffer, so a full disk can show up only at this flush.
    if (std::fflush(stdout) != 0) fail("standard output", std::string("cannot write: ") + std::strerror(errno));
    return;
  }
  struct Target {
    OsReplacement* replacement;
    const std::string* path;
  };
  const ByteSink sink{[](void* context, const char* data, size_t size) {
                        const Target& target = *static_cast<Target*>(context);
                        OsReplaceFailure failure;
                        if (!osWriteReplacement(target.replacement, data, size, failure))
                          fail(*target.path, "cannot write: " + failure.reason);
                      },
                      nullptr};
  OsReplaceFailure failure;
  Target target{osBeginReplace(path.c_str(), osOutputStyle, failure), &path};
  if (!target.replacement) fail(path, "cannot write: " + failure.reason);
  try {
    // Takes only the function from the sink above and pairs it with this call's target, which did
    // not exist yet when the sink was made.
    write({sink.put, &target});
  } catch (...) {
    osAbandonReplace(target.replacement);
    throw;
  }
  if (!osFinishReplace(target.replacement, failure)) fail(path, "cannot write: " + failure.reason);
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
  writeFileThrough(path, [&](ByteSink sink) { sink.put(sink.context, bytes.data(), bytes.size()); });
}

bool isSameFile(const std::string& a, const std::string& b) {
  if (a == standardStream || b == standardStream) return false;
  std::error_code error;
  // The error_code overload does not throw, so a path that cannot be examined counts as a
  // different file.
  return fs::equivalent(pathOfUtf8(a), pathOfUtf8(b), error) && !error;
}
