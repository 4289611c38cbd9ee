// The file seam on Windows' ANSI file functions. A replace writes "<path>.tmp" beside the target,
// flushes it, and moves it over the target in one step, so the previous file survives any
// failure on the way.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <new>
#include <string>

#include "platform/os_files.h"

namespace {

// Reads and writes go in chunks that a DWORD can count.
constexpr DWORD chunkSize = 1u << 24;

// Only files on a disk: a name such as "CON" or "COM1" opens a device, where a read would wait
// for the keyboard or a port.
bool isDiskFile(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

bool writeAll(HANDLE file, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const DWORD chunk = size < chunkSize ? static_cast<DWORD>(size) : chunkSize;
    DWORD written = 0;
    if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool writeFrom(HANDLE file, OsByteSource source, void* context, std::vector<uint8_t>& buffer) {
  while (const size_t produced = source(context, buffer.data(), buffer.size())) {
    if (!writeAll(file, buffer.data(), produced)) return false;
  }
  return true;
}

}  // namespace

bool osEnsureDirectory(const char* path) {
  return CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool osReadFile(const char* path, std::vector<uint8_t>& bytes) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = isDiskFile(file) && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
            static_cast<unsigned long long>(size.QuadPart) <= bytes.max_size();
  if (ok) {
    try {
      bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const size_t left = bytes.size() - done;
    DWORD got = 0;
    if (!ReadFile(file, bytes.data() + done, left < chunkSize ? static_cast<DWORD>(left) : chunkSize, &got,
                  nullptr)) {
      ok = false;
    }
    if (got == 0) break;  // the file shrank meanwhile: keep what it still held
    done += got;
  }
  CloseHandle(file);
  if (!ok) {
    bytes.clear();
    return false;
  }
  bytes.resize(done);
  return true;
}

bool osReplaceFileFrom(const char* path, OsByteSource source, void* context) {
  // Writing into a read-only file fails; a move over it would not always, so it is refused here.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  const std::string temporary = std::string(path) + ".tmp";
  // The write buffer is made before the temporary file, so that nothing is left behind when
  // there is no memory for it.
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(osReplaceChunk);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (!isDiskFile(file)) {
    CloseHandle(file);
    return false;
  }
  bool ok = writeFrom(file, source, context, buffer);
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

void osShowMessage(const char* caption, const char* text) { MessageBoxA(nullptr, text, caption, MB_OK); }

void osOpenInShell(const char* path) {
  ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWDEFAULT);
}
