#pragma once
// The overlay's process-wide state, touched only on the game's main thread.
#include <cstdint>

#include "platform/calling.h"

struct ImFont;

// wglSwapBuffers: BOOL WINAPI (HDC).
using SwapBuffersFn = int(DAVA_STDCALL*)(void* deviceContext);

struct OverlayState {
  bool initialised = false;                 // the first-call set-up has run; false at load
  bool visible = false;                     // the overlay is shown; the Shift key flips it; false at load
  bool drawingReady = false;                // the set-up left the UI context and both back ends usable; false at load
  void* overlayContext = nullptr;           // HGLRC: the overlay's own OpenGL context; none at load
  void* gameWindow = nullptr;               // HWND of the game's window, once subclassed; none at load
  void* gameWndProc = nullptr;              // WNDPROC: the game window's procedure before subclassing; none at load
  SwapBuffersFn realSwapBuffers = nullptr;  // trampoline to the real wglSwapBuffers, bound by start-up; none at load
  int64_t lastFrameCounter = 0;             // real performance counter at the last visible frame; 0 (none) at load
  ImFont* titleFont = nullptr;              // 28-pixel font of the bot window's title; none at load, may stay none
  ImFont* bodyFont = nullptr;               // 18-pixel font of everything else; none at load, may stay none
  bool keyboardPassThrough = true;          // while false, key events do not reach the game; true at load
  char importName[30] = {};                 // "Import Replay by name" field, at most 29 characters; empty at load
  char overrideName[30] = {};               // "Override Recording Name" field, at most 29 characters; empty at load
  float fpsInput = 0.0f;                    // "Set FPS: " field; 0 at load
  float speedInput = 1.0f;                  // "Set Speed: " field; 1 at load
  float appliedSpeed = 1.0f;                // the speed last applied with "Apply Speedhack"; 1 at load
  unsigned statusSerialShown = 0;           // the status line's outcome the bot window has begun to show; none at load
  double statusShownSince = 0.0;            // UI time (s) when it began; 0 at load
};

extern OverlayState overlay;
