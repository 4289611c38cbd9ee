#include "tools/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/os_stdio.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 (on Windows the tool takes its arguments as UTF-16 and turns them into UTF-8);
// std::filesystem would take a plain string in the system's code page on Windows.
fs::path pathOf(const std::string& path) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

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
  std::unique_ptr<std::FILE, FileCloser> opened;
  std::FILE* file = stdin;
  if (path == standardStream) {
    setBinary(stdin);
  } else {
    std::error_code error;
    if (fs::is_directory(pathOf(path), error)) fail(path, "is a directory, not a replay file");
    opened.reset(osOpenFile(path.c_str(), "rb"));
    if (!opened) fail(path, std::string("cannot open: ") + std::strerror(errno));
    file = opened.get();
  }
  // Read straight into room made from the file's size when it has one; whatever follows (a
  // file that grew, standard input) in pieces.
  std::vector<uint8_t> bytes;
  if (path != standardStream) {
    std::error_code error;
    const auto size = fs::file_size(pathOf(path), error);
    if (!error && size < bytes.max_size()) {
      bytes.resize(static_cast<size_t>(size));
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
  }
  uint8_t chunk[1 << 16];
  while (const size_t got = std::fread(chunk, 1, sizeof chunk, file)) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file))
    fail(path == standardStream ? "standard input" : path, std::string("cannot read: ") + std::strerror(errno));
  return bytes;
}

void writeFileThrough(const std::string& path, const std::function<void(ByteSink)>& write) {
  struct Target {
    std::FILE* file;
    const std::string* path;
  };
  const ByteSink sink{[](void* context, const char* data, size_t size) {
                        const Target& target = *static_cast<Target*>(context);
                        if (std::fwrite(data, 1, size, target.file) != size)
                          fail(*target.path, std::string("cannot write: ") + std::strerror(errno));
                      },
                      nullptr};
  if (path == standardStream) {
    setBinary(stdout);
    Target target{stdout, &path};
    write({sink.put, &target});
    if (std::fflush(stdout) != 0) fail("standard output", std::string("cannot write: ") + std::strerror(errno));
    return;
  }
  const std::string temporary = temporaryPathBeside(path);
  std::FILE* file = osOpenFile(temporary.c_str(), "wb");
  if (!file) fail(path, std::string("cannot write: ") + std::strerror(errno));
  Target target{file, &path};
  try {
    write({sink.put, &target});
  } catch (...) {
    std::fclose(file);
    std::error_code ignored;
    fs::remove(pathOf(temporary), ignored);
    throw;
  }
  if (std::fclose(file) != 0) {
    const int closeErrno = errno;
    std::error_code ignored;
    fs::remove(pathOf(temporary), ignored);
    fail(path, std::string("cannot write: ") + std::strerror(closeErrno));
  }
  moveIntoPlace(temporary, path);
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
  writeFileThrough(path, [&](ByteSink sink) { sink.put(sink.context, bytes.data(), bytes.size()); });
}

std::string temporaryPathBeside(const std::string& path, const char* suffix) {
  // The process id keeps two runs writing the same output from sharing a temporary file.
  return path + "." + std::to_string(getpid()) + suffix;
}

void moveIntoPlace(const std::string& temporaryPath, const std::string& path) {
  std::error_code error;
  fs::rename(pathOf(temporaryPath), pathOf(path), error);
  if (error) {
    std::error_code ignored;  // the rename's reason is the one to tell
    fs::remove(pathOf(temporaryPath), ignored);
    fail(path, "cannot write: " + error.message());
  }
}

bool isSameFile(const std::string& a, const std::string& b) {
  if (a == standardStream || b == standardStream) return false;
  std::error_code error;
  return fs::equivalent(pathOf(a), pathOf(b), error) && !error;
}
