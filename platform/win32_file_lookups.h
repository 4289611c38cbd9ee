#pragma once
// What the Windows halves of the file seam and of the replace share (the Windows build only): a
// path's last name, the name a file is really found under, and the errors of a file that another
// process holds for a moment.
#include <windows.h>

#include <string>

// The last name of a path, after its last '\' or '/'.
inline std::wstring lastNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// When a file is found at `path` under another name than the path's last one (Windows also
// finds a file by its 8.3 short name), that other name; else empty. Names are compared as
// Windows compares them, without regard to case.
inline std::wstring otherNameAt(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  const std::wstring wanted = lastNameOf(path);
  if (CompareStringOrdinal(found.cFileName, -1, wanted.c_str(), static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
    return {};
  return found.cFileName;
}

// Another program has the file open for a moment (a reader, another save's move).
inline bool heldByAnother(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }
