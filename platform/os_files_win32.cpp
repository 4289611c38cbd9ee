// The file seam on Windows' wide-character file functions: UTF-8 paths become UTF-16. A replace
// writes a temporary file of a short name of its own beside the target, flushes it, and moves it
// over the target in one step, so the previous file survives any failure on the way; a name
// that Windows would change, refuse or resolve to another file is refused first.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <new>
#include <string>

#include "platform/os_file_reading.h"
#include "platform/os_files.h"
#include "platform/wide_text.h"
#include "platform/windows_file_names.h"

namespace {

// Reads and writes go in chunks that a DWORD can count.
constexpr DWORD chunkSize = 1u << 24;
constexpr int temporaryAttempts = 100;  // names tried for the temporary file

// Only files on a disk: a name such as "CON" or "COM1" opens a device, where a read would wait
// for the keyboard or a port.
bool isDiskFile(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

bool fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

// The folder part of a path, with its closing backslash ("" for a bare name), and the name.
std::wstring folderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
std::wstring nameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// When a file is found at `path` under another name than the path's last one (Windows also
// finds a file by its 8.3 short name), that other name; else empty. Names are compared as
// Windows compares them, without regard to case.
std::wstring otherNameAt(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  const std::wstring wanted = nameOf(path);
  if (CompareStringOrdinal(found.cFileName, -1, wanted.c_str(), static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
    return {};
  return found.cFileName;
}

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

// A new file of a name no other file has, in `folder`: "dava-save-PID-N.tmp", short enough that
// any name the target may have can be saved.
HANDLE createTemporary(const std::wstring& folder, std::wstring& temporary) {
  for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
    temporary =
        folder + L"dava-save-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".tmp";
    const HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool osEnsureDirectory(const char* path) {
  std::wstring wide;
  if (!toWide(path, wide)) return false;
  return CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool osReadFile(const char* path, std::vector<uint8_t>& bytes) {
  std::wstring wide;
  if (!toWide(path, wide) || !otherNameAt(wide).empty()) return false;
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  const bool ok =
      isDiskFile(file) && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
      readFileOfSize(static_cast<unsigned long long>(size.QuadPart), bytes, [&](uint8_t* into, size_t most) {
        DWORD got = 0;
        if (!ReadFile(file, into, most < chunkSize ? static_cast<DWORD>(most) : chunkSize, &got, nullptr)) return -1LL;
        return static_cast<long long>(got);
      });
  CloseHandle(file);
  if (!ok) bytes.clear();
  return ok;
}

bool osReplaceFileFrom(const char* path, OsByteSource source, void* context, std::string* why) {
  std::wstring target;
  if (!toWide(path, target)) return fail(why, "its name is not valid UTF-8");
  const std::string name = toUtf8(nameOf(target).c_str());
  if (const char* problem = windowsFileNameProblem(name)) return fail(why, std::string("its name ") + problem);
  if (const std::wstring other = otherNameAt(target); !other.empty())
    return fail(why, "its name is the short name of another file, \"" + toUtf8(other.c_str()) + "\"");
  // Writing into a read-only file fails; a move over it would not always, so it is refused here.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return fail(why, "the file is read-only");
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(why, "a folder has that name");
  // The write buffer is made before the temporary file, so that nothing is left behind when
  // there is no memory for it.
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(osReplaceChunk);
  } catch (const std::bad_alloc&) {
    return fail(why, "there is no memory for the write");
  }
  std::wstring temporary;
  const HANDLE file = createTemporary(folderOf(target), temporary);
  if (file == INVALID_HANDLE_VALUE)
    return fail(why, "no temporary file could be made: " + systemMessage(GetLastError()));
  bool ok = writeFrom(file, source, context, buffer);
  ok = FlushFileBuffers(file) && ok;
  DWORD error = ok ? 0 : GetLastError();
  ok = CloseHandle(file) && ok;
  std::string reason = ok ? "" : "writing failed: " + systemMessage(error ? error : GetLastError());
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    reason = "the file could not be replaced: " + systemMessage(GetLastError());
  }
  if (!ok) {
    DeleteFileW(temporary.c_str());
    return fail(why, reason);
  }
  return true;
}

void osShowMessage(const char* caption, const char* text) {
  std::wstring wideCaption, wideText;
  toWide(caption, wideCaption);
  toWide(text, wideText);
  MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_OK);
}

void osOpenInShell(const char* path) {
  std::wstring wide;
  if (toWide(path, wide)) ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}
