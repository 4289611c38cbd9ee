// The replace on Windows' wide-character file functions: UTF-8 paths become UTF-16. The temporary
// file is made with CREATE_NEW beside the target, flushed when the style is thorough, and moved
// over the target with MoveFileExW in one step, so the previous file survives any failure on the
// way; a name that Windows would change or refuse (and in a thorough style one that resolves to
// another file) is refused first. A move that meets a target another process holds is tried again
// briefly.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "platform/held_file_retry.h"
#include "platform/os_replace.h"
#include "platform/wide_text.h"
#include "platform/win32_file_lookups.h"
#include "platform/windows_file_names.h"

struct OsReplacement {
  std::wstring target;                 // the file replaced
  std::wstring temporary;              // the file written first, beside it
  std::string temporaryPath;           // the same as UTF-8, for osReplacementPath
  std::string name;                    // the temporary file's name, as recorded in temporariesInFlight
  HANDLE file = INVALID_HANDLE_VALUE;  // the temporary file while open
  bool thorough = false;               // flushed to the disk and moved written through
  std::unique_ptr<uint8_t[]> buffer;   // osReplaceChunk bytes; not cleared: a small file touches few pages
  size_t used = 0;                     // bytes of buffer not yet written
};

namespace {

// Reads and writes go in chunks that a DWORD can count.
constexpr DWORD chunkSize = 1u << 24;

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

bool failWithCode(OsReplaceFailure& failure, OsReplaceStep step, DWORD error) noexcept {
  failure.step = step;
  try {
    failure.reason = systemMessage(error);
  } catch (const std::bad_alloc&) {
    failure.reason.clear();
  }
  return false;
}

// The folder part of a path, with its closing separator ("" for a bare name).
std::wstring folderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Removes the temporary files of the pattern in `folder` that replaces which never finished left
// behind (files only; a leftover that some process holds open cannot be deleted and stays).
// Without memory for it the replace goes on, and the leftovers wait for a later one. Called with
// temporariesInFlight.lock held.
void removeLeftovers(const std::wstring& folder, const TemporaryPattern& pattern, ProcessRunning running) {
  struct Search {
    HANDLE handle;
    ~Search() {
      if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
  };
  try {
    std::wstring wildcard;
    if (!toWide(pattern.prefix + "*" + pattern.suffix, wildcard)) return;
    WIN32_FIND_DATAW found{};
    const Search search{FindFirstFileExW((folder + wildcard).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH)};
    if (search.handle == INVALID_HANDLE_VALUE) return;
    const DWORD self = GetCurrentProcessId();
    do {
      if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
      if (isLeftBehind(pattern, toUtf8(found.cFileName), self, running))
        DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search.handle, &found));
  } catch (const std::bad_alloc&) {
  }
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

bool writeBuffered(OsReplacement& replacement, OsReplaceFailure& failure) {
  const size_t used = replacement.used;
  replacement.used = 0;
  return writeAll(replacement.file, replacement.buffer.get(), used) ||
         failWithCode(failure, OsReplaceStep::Writing, GetLastError());
}

// A move that meets a target another process has open (a reader, another save's move) fails for
// that moment with "access denied" or a sharing violation, and is tried again.
bool moveOver(const std::wstring& from, const std::wstring& to, bool writeThrough, DWORD& error) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (writeThrough ? MOVEFILE_WRITE_THROUGH : 0);
  return retryWhileHeld(
      [&] {
        if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
        error = GetLastError();
        return false;
      },
      [&] { return error == ERROR_ACCESS_DENIED || heldByAnother(error); },
      [](unsigned milliseconds) { Sleep(milliseconds); });
}

// Closes the file when open, removes it, and lets its name go from temporariesInFlight.
void removeTemporary(OsReplacement& replacement) {
  if (replacement.file != INVALID_HANDLE_VALUE) CloseHandle(replacement.file);
  replacement.file = INVALID_HANDLE_VALUE;
  DeleteFileW(replacement.temporary.c_str());
  temporaryLanded(replacement.name);
}

// The check of the target, before anything is made; false and the failure when it is refused.
bool targetIsWritable(const std::wstring& target, bool thorough, OsReplaceFailure& failure) {
  const std::string name = toUtf8(lastNameOf(target));
  if (const char* problem = windowsFileNameProblem(name))
    return fail(failure, OsReplaceStep::Checking, (std::string("its name ") + problem).c_str());
  if (const std::wstring other = thorough ? otherNameAt(target) : std::wstring(); !other.empty())
    return fail(failure, OsReplaceStep::Checking,
                ("its name is the short name of another file, \"" + toUtf8(other) + "\"").c_str());
  // Writing into a read-only file fails; a move over it would not always, so it is refused here.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return fail(failure, OsReplaceStep::Checking, "the file is read-only");
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(failure, OsReplaceStep::Checking, "a folder has that name");
  return true;
}

}  // namespace

OsReplacement* osBeginReplace(const char* target, const OsReplaceStyle& style, OsReplaceFailure& failure,
                              ProcessRunning running) {
  std::unique_ptr<OsReplacement> replacement;
  std::string name;  // the copy that goes into temporariesInFlight
  DWORD error = ERROR_FILE_EXISTS;
  try {
    // Everything that allocates comes before the temporary file, so that nothing is left behind
    // when there is no memory for it.
    replacement.reset(new OsReplacement);
    if (!toWide(target, replacement->target)) {
      fail(failure, OsReplaceStep::Checking, "its name is not valid UTF-8");
      return nullptr;
    }
    if (!targetIsWritable(replacement->target, style.thorough, failure)) return nullptr;
    replacement->thorough = style.thorough;
    replacement->buffer.reset(new uint8_t[osReplaceChunk]);
    const std::wstring folder = folderOf(replacement->target);
    const std::string_view targetPath = target;
    const std::string_view folderPath = targetPath.substr(0, targetPath.find_last_of("\\/") + 1);
    const TemporaryPattern pattern = style.saveName
                                         ? saveTemporaryPattern()
                                         : outputTemporaryPattern(targetPath.substr(folderPath.size()), style.suffix);
    const DWORD self = GetCurrentProcessId();
    std::lock_guard<std::mutex> hold(temporariesInFlight.lock);
    if (style.removeLeftovers) removeLeftovers(folder, pattern, running);
    // Room for the entry first: once the file exists, recording it cannot fail.
    temporariesInFlight.names.reserve(temporariesInFlight.names.size() + 1);
    for (int attempt = 0; attempt < (pattern.numbered ? temporaryAttempts : 1) && error == ERROR_FILE_EXISTS;
         ++attempt) {
      name = temporaryName(pattern, self, attempt);
      replacement->name = name;
      replacement->temporaryPath.assign(folderPath);
      replacement->temporaryPath += name;
      std::wstring wideName;
      toWide(name, wideName);
      replacement->temporary = folder + wideName;
      replacement->file = CreateFileW(replacement->temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (replacement->file != INVALID_HANDLE_VALUE) {
        temporariesInFlight.names.push_back(std::move(name));
        return replacement.release();
      }
      error = GetLastError();
    }
  } catch (const std::bad_alloc&) {
    fail(failure, OsReplaceStep::Checking, "there is no memory for the write");
    return nullptr;
  }
  failWithCode(failure, OsReplaceStep::MakingTemporary, error);
  return nullptr;
}

const std::string& osReplacementPath(const OsReplacement* replacement) { return replacement->temporaryPath; }

bool osWriteReplacement(OsReplacement* replacement, const void* bytes, size_t size, OsReplaceFailure& failure) {
  const auto* next = static_cast<const uint8_t*>(bytes);
  if (replacement->used + size > osReplaceChunk && !writeBuffered(*replacement, failure)) return false;
  if (size >= osReplaceChunk)
    return writeAll(replacement->file, next, size) || failWithCode(failure, OsReplaceStep::Writing, GetLastError());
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
  if (replacement->file == INVALID_HANDLE_VALUE) return true;
  bool ok = replacement->used == 0 || writeBuffered(*replacement, failure);
  const DWORD error = ok && replacement->thorough && !FlushFileBuffers(replacement->file) ? GetLastError() : 0;
  const HANDLE file = replacement->file;
  replacement->file = INVALID_HANDLE_VALUE;
  const DWORD closeError = CloseHandle(file) ? 0 : GetLastError();
  if (ok && (error || closeError)) ok = failWithCode(failure, OsReplaceStep::Writing, error ? error : closeError);
  return ok;
}

bool osFinishReplace(OsReplacement* replacement, OsReplaceFailure& failure) {
  const std::unique_ptr<OsReplacement> owned(replacement);
  bool ok = osCloseReplacement(replacement, failure);
  DWORD moveError = 0;
  if (ok && !moveOver(replacement->temporary, replacement->target, replacement->thorough, moveError)) ok = false;
  if (!ok) {
    removeTemporary(*replacement);
  } else {
    temporaryLanded(replacement->name);
  }
  if (moveError && !ok) failWithCode(failure, OsReplaceStep::Moving, moveError);
  return ok;
}

void osAbandonReplace(OsReplacement* replacement) {
  if (!replacement) return;
  removeTemporary(*replacement);
  delete replacement;
}

bool osMoveOver(const char* from, const char* to, std::string& why) {
  std::wstring wideFrom, wideTo;
  if (!toWide(from, wideFrom) || !toWide(to, wideTo)) {
    why = "a name is not valid UTF-8";
    return false;
  }
  DWORD error = 0;
  if (moveOver(wideFrom, wideTo, true, error)) return true;
  DeleteFileW(wideFrom.c_str());
  why = systemMessage(error);
  return false;
}
