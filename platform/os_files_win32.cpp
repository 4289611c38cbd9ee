// The file seam on Windows' wide-character file functions: UTF-8 paths become UTF-16. A replace
// writes a temporary file of a short name of its own beside the target, flushes it, and moves it
// over the target in one step, so the previous file survives any failure on the way; a name
// that Windows would change, refuse or resolve to another file is refused first. Before it makes
// its temporary file, a replace removes those that saves which never finished left in the
// folder. An open or a move that meets a file another process holds is tried again briefly.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/held_file_retry.h"
#include "platform/os_file_reading.h"
#include "platform/os_files.h"
#include "platform/save_temporaries.h"
#include "platform/wide_text.h"
#include "platform/windows_file_names.h"

namespace {

// Reads and writes go in chunks that a DWORD can count.
constexpr DWORD chunkSize = 1u << 24;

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

bool writeFrom(HANDLE file, OsByteSource source, void* context, uint8_t* buffer) {
  while (const size_t produced = source(context, buffer, osReplaceChunk)) {
    if (!writeAll(file, buffer, produced)) return false;
  }
  return true;
}

// Another program has the file open for a moment (a reader, another save's move).
bool heldByAnother(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Whether the process of that id has ended. One that cannot be opened for another reason than
// its id being unknown (access denied) counts as running.
ProcessState processState(uint32_t processId) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessState::Ended : ProcessState::Running;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended ? ProcessState::Ended : ProcessState::Running;
}

// Removes the temporary files in `folder` that saves which never finished left behind (files
// only; a leftover that some process holds open cannot be deleted and stays). Without memory for
// it the save goes on, and the leftovers wait for a later one. Called with savesInFlight.lock
// held.
void removeLeftovers(const std::wstring& folder) {
  struct Search {
    HANDLE handle;
    ~Search() {
      if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
  };
  try {
    WIN32_FIND_DATAW found{};
    const Search search{FindFirstFileExW((folder + L"dava-save-*.tmp").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH)};
    if (search.handle == INVALID_HANDLE_VALUE) return;
    const DWORD self = GetCurrentProcessId();
    do {
      if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
      if (isLeftBehind(toUtf8(found.cFileName), self, processState)) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search.handle, &found));
  } catch (const std::bad_alloc&) {
  }
}

// A new file of a name no other file has, in `folder`: "dava-save-PID-N.tmp", short enough that
// any name the target may have can be saved. Its attempt N goes into savesInFlight; `error` is
// why none could be made.
HANDLE createTemporary(const std::wstring& folder, std::wstring& temporary, int& attempt, DWORD& error) {
  std::lock_guard<std::mutex> hold(savesInFlight.lock);
  removeLeftovers(folder);
  // Room for the entry first: once the file exists, recording it cannot fail.
  savesInFlight.attempts.reserve(savesInFlight.attempts.size() + 1);
  error = ERROR_FILE_EXISTS;
  for (attempt = 0; attempt < saveTemporaryAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::string name = saveTemporaryName(GetCurrentProcessId(), attempt);
    temporary = folder + std::wstring(name.begin(), name.end());  // ASCII
    const HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      savesInFlight.attempts.push_back(attempt);
      return file;
    }
    error = GetLastError();
  }
  return INVALID_HANDLE_VALUE;
}

// An open that failed because there is no file of that name (or only a folder).
bool noFileThere(const std::wstring& path, DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return true;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool osEnsureDirectory(const char* path) {
  std::wstring wide;
  if (!toWide(path, wide)) return false;
  return CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool osPathExists(const char* path) {
  std::wstring wide;
  if (!toWide(path, wide)) return false;
  return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool osReadFile(const char* path, std::vector<uint8_t>& bytes, std::string* why) {
  std::wstring wide;
  if (!toWide(path, wide)) return false;
  if (const std::wstring other = otherNameAt(wide); !other.empty())
    return fail(why, "its name is the short name of another file, \"" + toUtf8(other.c_str()) + "\"");
  // Shared for deletion too: a save's move over the file holds it open for deletion for a moment,
  // which would fail the open otherwise. (The move itself may have to wait for the read.)
  HANDLE file = INVALID_HANDLE_VALUE;
  retryWhileHeld(
      [&] {
        file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
      },
      [] { return heldByAnother(GetLastError()); }, [](unsigned milliseconds) { Sleep(milliseconds); });
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!noFileThere(wide, error)) fail(why, systemMessage(error));
    return false;
  }
  LARGE_INTEGER size{};
  DWORD readError = 0;
  const bool onDisk = isDiskFile(file);
  const bool ok =
      onDisk && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
      readFileOfSize(static_cast<unsigned long long>(size.QuadPart), bytes, [&](uint8_t* into, size_t most) {
        DWORD got = 0;
        if (!ReadFile(file, into, most < chunkSize ? static_cast<DWORD>(most) : chunkSize, &got, nullptr)) {
          readError = GetLastError();
          return -1LL;
        }
        return static_cast<long long>(got);
      });
  CloseHandle(file);
  if (!ok) bytes.clear();
  if (onDisk && !ok) fail(why, readError ? systemMessage(readError) : "it does not fit in the memory left");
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
  // there is no memory for it. It is not cleared: a small replay touches only the pages it
  // fills (clearing all of it cost more than half a millisecond under Wine).
  std::unique_ptr<uint8_t[]> buffer;
  try {
    buffer.reset(new uint8_t[osReplaceChunk]);
  } catch (const std::bad_alloc&) {
    return fail(why, "there is no memory for the write");
  }
  std::wstring temporary;
  int attempt = 0;
  DWORD temporaryError = 0;
  const HANDLE file = createTemporary(folderOf(target), temporary, attempt, temporaryError);
  if (file == INVALID_HANDLE_VALUE)
    return fail(why, "no temporary file could be made: " + systemMessage(temporaryError));
  bool ok = writeFrom(file, source, context, buffer.get());
  ok = FlushFileBuffers(file) && ok;
  DWORD error = ok ? 0 : GetLastError();
  ok = CloseHandle(file) && ok;
  std::string reason = ok ? "" : "writing failed: " + systemMessage(error ? error : GetLastError());
  // A target that another process has open (a reader, another save's move) cannot be replaced
  // for that moment: "access denied" or a sharing violation.
  DWORD moveError = 0;
  if (ok &&
      !retryWhileHeld(
          [&] {
            if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
              return true;
            moveError = GetLastError();
            return false;
          },
          [&] { return moveError == ERROR_ACCESS_DENIED || heldByAnother(moveError); },
          [](unsigned milliseconds) { Sleep(milliseconds); })) {
    ok = false;
    reason = "the file could not be replaced: " + systemMessage(moveError);
  }
  if (!ok) DeleteFileW(temporary.c_str());
  saveLanded(attempt);
  if (!ok) return fail(why, reason);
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
