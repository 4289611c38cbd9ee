#pragma once
// The OS seam for files and the shell, with UTF-8 paths using a backslash as separator (on
// Windows '/' too). One implementation per platform: os_files_win32.cpp (the wide-character API,
// paths converted to UTF-16) and os_files_posix.cpp (which turns the backslash into '/').
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os_replace.h"

// Creates a directory; true when it was created or something of that name already exists
// (CreateDirectoryW's success or ERROR_ALREADY_EXISTS).
bool osEnsureDirectory(const char* path);
// Reads a whole regular file in one pass; false when it cannot be opened, is not a regular file
// (a directory, a device, a pipe), cannot be read, or does not fit in memory. On Windows also
// when the path's last name reaches a file of another name (an 8.3 short name of a long one).
// A file that another process holds for a moment is waited for (platform/held_file_retry.h).
// When there is a file of that name that could not be read, `why` (when given) says why, as the
// end of a sentence; it stays empty when there is no such file (or no regular one).
bool osReadFile(const char* path, std::vector<uint8_t>& bytes, std::string* why = nullptr);
// Replaces the file at path by what source produces (platform/os_replace.h, in the save's style:
// a temporary file "dava-save-PID-N.tmp" in path's folder, short enough that a target of any name
// can be saved, flushed to the disk on Windows, then moved over path in one step). The file
// written is exactly the one the path names: a name the platform would change or refuse (on
// Windows a device name, a refused character, a name too long, an 8.3 short name of another
// file) is refused before anything is written. False, with the previous file untouched and the
// temporary file removed, when any step fails, and then `why` (when given) says what failed, as
// the end of a sentence. A read-only target is never replaced; a target that another process
// holds for a moment is waited for (platform/held_file_retry.h). Before it makes its temporary
// file, a replace removes the ones that saves which never finished left in the folder
// (platform/stale_temporaries.h).
bool osReplaceFileFrom(const char* path, OsByteSource source, void* context, std::string* why = nullptr);

// The same for bytes already in memory.
inline bool osReplaceFile(const char* path, const uint8_t* bytes, size_t size, std::string* why = nullptr) {
  struct Span {
    const uint8_t* next;  // the bytes not yet handed out
    size_t left;          // how many
  } span{bytes, size};
  const OsByteSource fromSpan = [](void* context, uint8_t* buffer, size_t capacity) -> size_t {
    Span& rest = *static_cast<Span*>(context);
    const size_t count = rest.left < capacity ? rest.left : capacity;
    if (count > 0) std::memcpy(buffer, rest.next, count);
    rest.next += count;
    rest.left -= count;
    return count;
  };
  return osReplaceFileFrom(path, fromSpan, &span, why);
}
// Removes a file; a missing file is no error.
void osRemoveFile(const char* path);
// True when the path names a folder.
bool osIsFolder(const char* path);
// A modal message box with no owner and an OK button, UTF-8 text (natively: recorded for the tests).
void osShowMessage(const char* caption, const char* text);
// Asks the shell to open a path (natively: recorded for the tests).
void osOpenInShell(const char* path);
