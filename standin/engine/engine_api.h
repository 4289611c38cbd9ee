#pragma once
// What the stand-in game asks of its engine, libcocos2d.dll, beyond the exports the bot uses:
// the window with its OpenGL context, the main loop, and the delegates the engine calls back.
// Plain C functions, exported undecorated.
#include <windows.h>

#define ENGINE_API extern "C"  // exported by the .def file

struct EngineDelegates {
  void* user;                                   // handed back to every delegate
  void (*beforeFrame)(void* user);              // between frames, before the scheduler step
  void (*update)(void* user, float step);       // the scheduled update: the scheduler's step
  void (*afterFrame)(void* user);               // after the scheduler step, before drawing
  void (*draw)(void* user);                     // draws the scene with the game's context current
  void (*touch)(void* user, bool down);         // a touch began or ended (dispatch on)
  bool (*key)(void* user, int key, bool down);  // the keyboard dispatcher's delegate
};

// Opens the window and its OpenGL context; false when either cannot be made.
ENGINE_API bool engineOpenWindow(const char* title, int width, int height);
// Runs the main loop until engineQuit or the window closes; returns the exit code.
ENGINE_API int engineRun(const EngineDelegates* delegates);
ENGINE_API void engineQuit(int exitCode);
ENGINE_API HWND engineWindow();
// The game's clock: seconds of QueryPerformanceCounter since the loop began.
ENGINE_API double engineClock();
