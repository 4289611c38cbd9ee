#include "tools/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw std::runtime_error(path + ": " + reason);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::vector<uint8_t> readWholeFile(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) fail(path, "is a directory, not a replay file");
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) fail(path, std::string("cannot open: ") + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file.get())) fail(path, std::string("cannot read: ") + std::strerror(errno));
  return bytes;
}

std::string temporaryPathBeside(const std::string& path, const char* suffix) {
  // The process id keeps two runs writing the same output from sharing a temporary file.
  return path + "." + std::to_string(getpid()) + suffix;
}

void moveIntoPlace(const std::string& temporaryPath, const std::string& path) {
  std::error_code error;
  fs::rename(temporaryPath, path, error);
  if (error) {
    fs::remove(temporaryPath, error);
    fail(path, "cannot write: " + error.message());
  }
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = temporaryPathBeside(path);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) fail(path, std::string("cannot write: ") + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    fail(path, std::string("cannot write: ") + std::strerror(written ? errno : writeErrno));
  }
  moveIntoPlace(temporary, path);
}
