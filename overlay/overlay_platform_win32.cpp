// The Windows overlay host: subclasses the game window, draws with an OpenGL context of its
// own on the game's device context, and runs the UI library's Win32 and OpenGL 2 back ends.
#include <windows.h>

#include "imgui.h"
#include "imgui_impl_opengl2.h"
#include "imgui_impl_win32.h"
#include "overlay/frame_time.h"
#include "overlay/overlay_platform.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_style.h"
#include "overlay/overlay_wndproc.h"
#include "time/clock_speed.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND, UINT, WPARAM, LPARAM);

// A wide procedure: Windows hands it text messages in UTF-16, as the back end reads them, so a
// letter of any script reaches a text field as typed. The game's own procedure may be an ANSI
// one; CallWindowProcW converts each message to what that procedure expects.
LRESULT WINAPI overlayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ImGui_ImplWin32_WndProcHandler(window, message, wParam, lParam)) return 1;
  const auto gameProc = reinterpret_cast<WNDPROC>(overlay.gameWndProc);
  if (!gameProc) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(gameProc, window, message, wParam, lParam);
}

// In this order, every step whatever the one before gave: a window or context that cannot be
// had leaves an overlay that draws nothing or gets no input, and the game's frames go on. Only
// a back end that failed is remembered, since its frame functions would then crash.
bool overlayPlatformSetUp(void* deviceContext) {
  const auto dc = static_cast<HDC>(deviceContext);
  const HWND window = WindowFromDC(dc);
  overlay.gameWindow = window;
  // Set through the wide function, which makes the window a Unicode one. For an ANSI game
  // procedure Windows returns a handle that stands for it, which only CallWindowProc and
  // SetWindowLongPtr take.
  overlay.gameWndProc =
      reinterpret_cast<void*>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&overlayWndProc)));
  overlay.overlayContext = wglCreateContext(dc);
  ImGui::CreateContext();
  const bool platformReady = ImGui_ImplWin32_Init(window);
  const bool rendererReady = ImGui_ImplOpenGL2_Init();
  setupOverlayStyle();
  return platformReady && rendererReady;
}

void* overlayPlatformBeginFrame(void* deviceContext) {
  const auto dc = static_cast<HDC>(deviceContext);
  const HGLRC gameContext = wglGetCurrentContext();
  wglMakeCurrent(dc, static_cast<HGLRC>(overlay.overlayContext));
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplWin32_NewFrame();
  // The back end timed the frame with QueryPerformanceCounter, which runs at the speedhack's
  // rate: the real counter (its frequency is never scaled) gives the real time instead.
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const int64_t now = realPerformanceCounter();
  ImGui::GetIO().DeltaTime = realFrameSeconds(now, overlay.lastFrameCounter, frequency.QuadPart);
  overlay.lastFrameCounter = now;
  return gameContext;
}

void overlayPlatformEndFrame(void* deviceContext, void* previousContext) {
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  wglMakeCurrent(static_cast<HDC>(deviceContext), static_cast<HGLRC>(previousContext));
}
