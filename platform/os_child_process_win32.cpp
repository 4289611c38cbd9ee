// The child process seam on Windows. The program's standard input is one end of a loopback TCP
// connection: a Windows program reads it like a file, and a Linux program started by Wine gets it
// as a Unix socket (Wine hands a child only handles that have a Unix descriptor; an anonymous
// pipe arrives as /dev/null).
//
// Paths and the command line are UTF-8 and go to the wide-character API as UTF-16, so that a
// game folder, replay name or program path of any letters works (the ANSI API takes only the
// letters of the system's code page). The command line goes to CreateProcessW as it is, and the
// program reads its arguments from it (platform/command_line.h); no shell reads it.
//
// Wine starts a Linux program given by path, but gives back no process handle: there is nothing
// to wait for and no exit code. Such a program is therefore started as the arguments of
// /bin/sh -c 'SCRIPT' (through "$@", which hands them on as they are and reads none of them),
// and the script writes the program's exit status to a file once it has ended (or, when the disk
// has no room for it, names an empty file after it); a Windows program
// is waited for through its process handle.
#include <winsock2.h>
// after winsock2.h, which must come first
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/command_line.h"
#include "platform/os_child_process.h"
#include "platform/wide_text.h"

struct OsChildProcess {
  std::string name;                      // what messages call it
  SOCKET input = INVALID_SOCKET;         // our end of the connection
  HANDLE process = nullptr;              // a Windows program's process; none for a Linux one
  std::string exitStatusPath;            // where the shell around a Linux program writes its status
  std::atomic<bool> interrupted{false};  // osInterruptChild was called: a write gives up
  bool statusKnown = false;              // a Linux program's status has been read (and its file
  int exitCode = 0;                      // of the other form removed): this one
};

namespace {

std::string lastError(const std::string& what, DWORD code) {
  return what + " (error " + std::to_string(code) + "): " + systemMessage(code);
}

// The path as UTF-16; empty for a path that is not UTF-8, which no file has.
std::wstring widePath(const std::string& path) {
  std::wstring wide;
  return toWide(path, wide) ? wide : std::wstring();
}

// Up to `most` bytes from the start of a file; false when it cannot be opened or read.
bool readStart(const std::string& path, size_t most, std::string& bytes) {
  const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.assign(most, '\0');
  DWORD got = 0;
  const bool ok = ReadFile(file, bytes.data(), static_cast<DWORD>(most), &got, nullptr);
  CloseHandle(file);
  bytes.resize(ok ? got : 0);
  return ok;
}

bool socketsReady() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// Both ends of a loopback connection; the child's end is inheritable. The sockets are made
// without the overlapped flag so that a child may use ReadFile on its end.
bool connectedPair(SOCKET& ours, SOCKET& theirs, const std::string& name, std::string& error) {
  ours = theirs = INVALID_SOCKET;
  SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  bool ok = listener != INVALID_SOCKET && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (ok) {
    ours = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    ok = ours != INVALID_SOCKET && connect(ours, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  if (ok) {
    theirs = accept(listener, nullptr, nullptr);
    ok = theirs != INVALID_SOCKET &&
         SetHandleInformation(reinterpret_cast<HANDLE>(theirs), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  if (!ok) {
    error = lastError("cannot make " + name + "'s input", static_cast<DWORD>(WSAGetLastError()));
    if (ours != INVALID_SOCKET) closesocket(ours);
    if (theirs != INVALID_SOCKET) closesocket(theirs);
    ours = theirs = INVALID_SOCKET;
  }
  if (listener != INVALID_SOCKET) closesocket(listener);
  return ok;
}

// True for a Linux executable, which only Wine can start.
bool isLinuxProgram(const std::string& path) {
  std::string magic;
  return readStart(path, 4, magic) && magic == "\177ELF";
}

// A Windows path as Wine's Unix path, or empty.
std::string unixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(const WCHAR*);
  const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return "";
  const std::wstring wide = widePath(path);
  if (wide.empty()) return "";
  char* converted = toUnix(wide.c_str());
  if (!converted) return "";
  std::string result = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return result;
}

bool fileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// How long a blocked write waits before it looks again whether the program is still there.
constexpr int watchMs = 20;

// The exit status that the shell around a Linux program left: "N\n" in the status file, or, when
// that could not be written (a full disk gives a file created but empty), an empty file named
// STATUS.N beside it, which needs no room for data; that one is removed once read. False while
// neither is there.
bool shellStatus(const std::string& statusPath, int& code) {
  std::string status;
  if (readStart(statusPath, 16, status) && std::sscanf(status.c_str(), "%d", &code) == 1) return true;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(widePath(statusPath + ".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool known = false;
  do {
    const std::string name = toUtf8(found.cFileName);
    const size_t dot = name.find_last_of('.');
    const std::string digits = name.substr(dot + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    code = std::atoi(digits.c_str());
    const size_t slash = statusPath.find_last_of("\\/");
    DeleteFileW(widePath(statusPath.substr(0, slash == std::string::npos ? 0 : slash + 1) + name).c_str());
    known = true;
  } while (!known && FindNextFileW(search, &found));
  FindClose(search);
  return known;
}

// True once the program has ended: a Windows program's process handle is signalled; the shell
// around a Linux program has left its status.
bool childEnded(OsChildProcess* child) {
  if (child->process) return WaitForSingleObject(child->process, 0) == WAIT_OBJECT_0;
  if (child->statusKnown) return true;
  child->statusKnown = shellStatus(child->exitStatusPath, child->exitCode);
  return child->statusKnown;
}

// What a Windows function that fills a buffer of `size` characters gives, for a buffer as long
// as it needs (the function returns the length it wrote, or at least the size when it needs more).
template <typename Fill>
std::string filledText(Fill fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return "";
    if (length < text.size()) return toUtf8(std::wstring_view(text.data(), length));
    text.resize(text.size() * 2 > length + 1 ? text.size() * 2 : length + 1);
  }
  return "";
}

std::string searchPath(const std::string& name) {
  const std::wstring wideName = widePath(name);
  return filledText([&](wchar_t* buffer, DWORD size) {
    return SearchPathW(nullptr, wideName.c_str(), nullptr, size, buffer, nullptr);
  });
}

}  // namespace

OsChildProcess* osStartChild(const OsChildLaunch& launch, std::string& error) {
  if (!socketsReady()) {
    error = "Windows sockets are not available";
    return nullptr;
  }
  const auto [program, rest] = commandProgram(launch.commandLine);
  if (program.empty()) {
    error = launch.name + " command names no program";
    return nullptr;
  }
  if (!fileExists(program)) {
    error = "no program " + program;
    return nullptr;
  }
  std::string commandLine = launch.commandLine;
  const bool linuxProgram = isLinuxProgram(program);
  if (linuxProgram) {
    const std::string unixProgram = unixPath(program);
    if (unixProgram.empty()) {
      error = program + " is a Linux program, which only Wine can start";
      return nullptr;
    }
    // sh -c SCRIPT sh LOG STATUS PROGRAM ARGUMENTS...
    commandLine = "/bin/sh -c " +
                  quotedArgument(
                      "log=$1; status=$2; shift 2; \"$@\" >>\"$log\" 2>&1; code=$?; "
                      "echo $code >\"$status\" || : >\"$status.$code\"") +
                  " sh " + quotedArgument(launch.logPath) + " " + quotedArgument(launch.exitStatusPath) + " " +
                  quotedArgument(unixProgram) + " " + rest;
  }

  if (linuxProgram) {
    // No status of an earlier program under this name may be taken for this one's.
    DeleteFileW(widePath(launch.exitStatusPath).c_str());
    for (int ignored = 0; shellStatus(launch.exitStatusPath, ignored);) {
    }
  }
  std::wstring wideCommandLine;
  if (!toWide(commandLine, wideCommandLine)) {
    error = launch.name + " command is not valid UTF-8";
    return nullptr;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE log = CreateFileW(widePath(launch.logPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) {
    error = lastError("cannot write " + launch.logPath, GetLastError());
    return nullptr;
  }
  SOCKET ours, theirs;
  if (!connectedPair(ours, theirs, launch.name, error)) {
    CloseHandle(log);
    return nullptr;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = reinterpret_cast<HANDLE>(theirs);
  startup.hStdOutput = log;
  startup.hStdError = log;
  PROCESS_INFORMATION started{};
  // DETACHED_PROCESS: no console window; under Wine CREATE_NO_WINDOW hands a Linux child
  // /dev/null instead of the socket.
  const BOOL ok = CreateProcessW(nullptr, wideCommandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                 nullptr, &startup, &started);
  const DWORD startError = GetLastError();
  closesocket(theirs);
  CloseHandle(log);
  if (!ok) {
    closesocket(ours);
    error = lastError("cannot start " + program, startError);
    return nullptr;
  }
  if (started.hThread) CloseHandle(started.hThread);
  // Our end does not block, so that a write can watch the program while its input is full: a
  // program that exits without reading does not always wake a blocked send.
  u_long nonBlocking = 1;
  ioctlsocket(ours, FIONBIO, &nonBlocking);
  auto* child = new OsChildProcess;
  child->name = launch.name;
  child->input = ours;
  child->process = started.hProcess;
  child->exitStatusPath = launch.exitStatusPath;
  if (!child->process && !linuxProgram) {
    osReleaseChild(child);
    error = launch.name + " started without a process to wait for";
    return nullptr;
  }
  return child;
}

bool osWriteToChild(OsChildProcess* child, const void* bytes, size_t size, std::string& error) {
  const auto* next = static_cast<const char*>(bytes);
  while (size > 0) {
    if (child->interrupted) {
      error = "the write to " + child->name + " was interrupted";
      return false;
    }
    const int chunk = size < (1u << 20) ? static_cast<int>(size) : (1 << 20);
    const int sent = send(child->input, next, chunk, 0);
    if (sent > 0) {
      next += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    const int code = sent < 0 ? WSAGetLastError() : WSAECONNRESET;
    if (code == WSAEWOULDBLOCK) {
      if (childEnded(child)) {
        error = child->name + " exited early";
        return false;
      }
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(child->input, &writable);
      timeval wait{0, watchMs * 1000};
      select(0, nullptr, &writable, nullptr, &wait);
      continue;
    }
    error = code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAESHUTDOWN
                ? child->name + " exited early"
                : lastError("cannot write to " + child->name, static_cast<DWORD>(code));
    return false;
  }
  return true;
}

void osInterruptChild(OsChildProcess* child) {
  child->interrupted = true;
  if (child->input != INVALID_SOCKET) shutdown(child->input, SD_BOTH);
}

bool osFinishChild(OsChildProcess* child, int timeoutMs, int& exitCode, std::string& error) {
  if (child->input != INVALID_SOCKET) {
    shutdown(child->input, SD_SEND);
    closesocket(child->input);
    child->input = INVALID_SOCKET;
  }
  const std::string tooLong = child->name + " did not finish within " + std::to_string(timeoutMs / 1000) + " s";
  if (child->process) {
    if (WaitForSingleObject(child->process, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
      error = tooLong;
      return false;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(child->process, &code)) {
      error = lastError("cannot read " + child->name + "'s exit code", GetLastError());
      return false;
    }
    exitCode = static_cast<int>(code);
    return true;
  }
  // A Linux program: its shell leaves the status once the program has ended.
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (childEnded(child)) {
      exitCode = child->exitCode;
      return true;
    }
    Sleep(10);
  }
  error = tooLong;
  return false;
}

void osReleaseChild(OsChildProcess* child) {
  if (!child) return;
  if (child->input != INVALID_SOCKET) closesocket(child->input);
  if (child->process) {
    if (WaitForSingleObject(child->process, 0) == WAIT_TIMEOUT) TerminateProcess(child->process, 1);
    CloseHandle(child->process);
  }
  delete child;
}

std::string osFindProgram(const char* name) {
  std::string beside =
      filledText([](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
  if (!beside.empty()) {
    const size_t slash = beside.find_last_of("\\/");
    beside = (slash == std::string::npos ? std::string() : beside.substr(0, slash + 1)) + name;
    if (fileExists(beside)) return beside;
  }
  if (std::string found = searchPath(name); !found.empty()) return found;
  // Under Wine a Linux program on the PATH has no ".exe".
  std::string bare = name;
  if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".exe") == 0) bare.resize(bare.size() - 4);
  if (std::string found = searchPath(bare); !found.empty() && isLinuxProgram(found)) return found;
  return "";
}

std::string osThisModuleFolder() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&osThisModuleFolder)), &module))
    return "";
  const std::string path =
      filledText([module](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); });
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string osPathForProgram(const std::string& programPath, const std::string& path) {
  if (!isLinuxProgram(programPath)) return path;
  const bool absolute = (path.size() > 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0;
  if (absolute) {
    const std::string mapped = unixPath(path);
    return mapped.empty() ? path : mapped;
  }
  std::string relative = path;  // from the same current folder, with the separator Linux reads
  for (char& c : relative)
    if (c == '\\') c = '/';
  return relative;
}
