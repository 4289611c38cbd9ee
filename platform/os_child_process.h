#pragma once
// The OS seam for a program that this process feeds: started from a command line with one end of
// a stream socket as its standard input and its output and messages going to a log file; written
// to until its input is closed, then waited for with its exit status. The render's encoder and
// mux run through it. One implementation per platform: os_child_process_win32.cpp and
// os_child_process_posix.cpp (which the native tests run against real programs).
//
// The command line is read without a shell, as platform/command_line.h reads it: the program
// gets exactly the arguments written. The input is a socket because under Wine a Linux program
// gets only handles that have a Unix descriptor, which a pipe does not and a socket does.
// Paths and the command line are UTF-8.
#include <cstddef>
#include <string>

struct OsChildProcess;  // one running program; owned by whoever started it

struct OsChildLaunch {
  std::string name;            // what messages call the program: "the encoder"
  std::string commandLine;     // the program and its arguments
  std::string logPath;         // the program's output and messages go here
  std::string exitStatusPath;  // a Linux program under Wine has its exit status written here
};

// Starts the program; nullptr and the reason when it cannot be started.
OsChildProcess* osStartChild(const OsChildLaunch& launch, std::string& error);
// Writes all bytes to the program's input, waiting while it is busy; false and the reason when
// the program has closed its input or exited ("NAME exited early").
bool osWriteToChild(OsChildProcess* child, const void* bytes, size_t size, std::string& error);
// Unblocks a write waiting in another thread; the write then fails. The process stays owned.
void osInterruptChild(OsChildProcess* child);
// Closes the program's input and waits up to timeoutMs for it to exit. True with its exit code
// when it exited (natively 128 + the signal for one ended by a signal); false and the reason when
// it did not, or its status cannot be had.
bool osFinishChild(OsChildProcess* child, int timeoutMs, int& exitCode, std::string& error);
// Ends the program where the platform can, and frees everything. Also after osFinishChild.
void osReleaseChild(OsChildProcess* child);

// The full path of the program `name`: beside this process's executable first (on Windows), then
// on the PATH (under Wine also a Linux program of that name without its ".exe"). Empty when it is
// in neither place.
std::string osFindProgram(const char* name);

// The folder of the module that holds this code, ending in a separator: dava.dll's inside the
// game, the executable's in a program of its own. Empty when it cannot be had.
std::string osThisModuleFolder();

// A file's path as the program at `programPath` reads it: under Wine a Linux program reads an
// absolute Windows path as the Unix path that Wine maps it to, and a relative one with '/' for each
// backslash. Otherwise the path as it is.
std::string osPathForProgram(const std::string& programPath, const std::string& path);
