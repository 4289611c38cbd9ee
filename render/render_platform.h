#pragma once
// The OS seam of rendering, one implementation per platform: render_platform_win32.cpp and
// render_platform_posix.cpp (which the native tests run against real child processes).
//
// The encoder is a child process whose standard input is a stream socket: under Wine a Linux
// encoder gets only handles that have a Unix descriptor, which a pipe does not and a socket
// does. Its messages go to a log file.
#include <string>

struct EncoderProcess;  // one running encoder; owned by the render's writer thread

struct EncoderLaunch {
  std::string commandLine;   // program and arguments, as the platform's shell-free start reads them
  std::string logPath;       // the encoder's output and messages go here
  std::string exitCodePath;  // a Linux encoder under Wine writes its exit status here
};

// Starts the encoder; nullptr and the reason when it cannot be started.
EncoderProcess* encoderStart(const EncoderLaunch& launch, std::string& error);
// Writes all bytes to the encoder's input, waiting while it is busy; false and the reason when
// the encoder has closed its input or exited.
bool encoderWrite(EncoderProcess* process, const void* bytes, size_t size, std::string& error);
// Unblocks a write waiting in another thread; the write then fails. The process stays owned.
void encoderInterrupt(EncoderProcess* process);
// Closes the encoder's input and waits up to timeoutMs for it to exit. True with its exit code
// when it exited; false and the reason when it did not, or its status cannot be had.
bool encoderFinish(EncoderProcess* process, int timeoutMs, int& exitCode, std::string& error);
// Ends the encoder where the platform can, and frees everything. Also after encoderFinish.
void encoderRelease(EncoderProcess* process);

// The full path of the encoder program `name`: beside the game first, then on the PATH. Empty
// when it is in neither place.
std::string locateEncoder(const char* name);

// Files of a render.
bool renderEnsureFolder(const char* path);              // true when it exists afterwards
bool renderMoveOver(const char* from, const char* to);  // replaces `to` in one step
void renderRemoveFile(const char* path);                // a missing file is no error

// The frame path's access to the game's picture: the size of the drawable behind a device
// context (its window's client area), and OpenGL entry points by name (core and extension
// functions alike). False / nullptr when there is none.
bool renderDrawableSize(void* deviceContext, int& width, int& height);
void* renderGlFunction(const char* name);
