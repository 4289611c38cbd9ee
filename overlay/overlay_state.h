#pragma once
// The overlay's process-wide state, touched only on the game's main thread.
#include <cstdint>

#include "host/calling.h"

struct ImFont;

// wglSwapBuffers: BOOL WINAPI (HDC).
using SwapBuffersFn = int(DAVA_STDCALL*)(void* deviceContext);

struct OverlayState {
  bool initialised = false;              // the first-call set-up has run
  bool visible = false;                  // the overlay is shown; the Shift key flips it
  bool drawingReady = false;             // the set-up left the UI context and both back ends usable
  void* overlayContext = nullptr;        // HGLRC: the overlay's own OpenGL context
  void* gameWindow = nullptr;            // HWND of the game's window, once subclassed
  void* gameWndProc = nullptr;           // WNDPROC: the game window's procedure before subclassing
  SwapBuffersFn realSwapBuffers = nullptr;  // trampoline to the real wglSwapBuffers; set by start-up
  int64_t lastFrameCounter = 0;          // real performance counter at the last visible frame; 0: none yet
  ImFont* titleFont = nullptr;           // 28-pixel font of the bot window's title; may stay none
  ImFont* bodyFont = nullptr;            // 18-pixel font of everything else; may stay none
  bool keyboardPassThrough = true;       // while false, key events do not reach the game
  char importName[30] = {};              // "Import Replay by name" field: at most 29 characters
  char overrideName[30] = {};            // "Override Recording Name" field: at most 29 characters
  float fpsInput = 0.0f;                 // "Set FPS: " field
  float speedInput = 1.0f;               // "Set Speed: " field
  float appliedSpeed = 1.0f;             // the speed last applied with "Apply Speedhack"
};

extern OverlayState overlay;
