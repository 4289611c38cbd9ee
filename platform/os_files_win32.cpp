// The file seam on Windows' wide-character file functions: UTF-8 paths become UTF-16. A replace
// goes through platform/os_replace.h in the save's style. An open that meets a file another
// process holds is tried again briefly.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

#include "platform/held_file_retry.h"
#include "platform/os_file_reading.h"
#include "platform/os_files.h"
#include "platform/os_replace.h"
#include "platform/wide_text.h"
#include "platform/win32_file_lookups.h"

namespace {

// Reads go in chunks that a DWORD can count.
constexpr DWORD chunkSize = 1u << 24;

// Only files on a disk: a name such as "CON" or "COM1" opens a device, where a read would wait
// for the keyboard or a port.
bool isDiskFile(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

bool fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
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

bool osReadFile(const char* path, std::vector<uint8_t>& bytes, std::string* why) {
  std::wstring wide;
  if (!toWide(path, wide)) return false;
  if (const std::wstring other = otherNameAt(wide); !other.empty())
    return fail(why, "its name is the short name of another file, \"" + toUtf8(other) + "\"");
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
  OsReplaceFailure failure;
  if (osReplaceWith(path, osSaveStyle, source, context, failure)) return true;
  return fail(why, describeReplaceFailure(failure));
}

void osRemoveFile(const char* path) {
  std::wstring wide;
  if (toWide(path, wide)) DeleteFileW(wide.c_str());
}

bool osIsFolder(const char* path) {
  std::wstring wide;
  if (!toWide(path, wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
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
