// The render's OpenGL seam on Windows: the game window's client area, and OpenGL functions from
// wglGetProcAddress (extensions and newer core functions) or opengl32.dll itself (OpenGL 1.1).
#include <windows.h>

#include <cstdint>

#include "render/render_gl.h"

bool renderDrawableSize(void* deviceContext, int& width, int& height) {
  RECT client{};
  const HWND window = WindowFromDC(static_cast<HDC>(deviceContext));
  if (!window || !GetClientRect(window, &client)) return false;
  width = client.right - client.left;
  height = client.bottom - client.top;
  return width > 0 && height > 0;
}

void* renderGlFunction(const char* name) {
  // wglGetProcAddress gives 1, 2, 3 or -1 instead of null on some drivers for what it has not.
  const PROC extension = wglGetProcAddress(name);
  const auto value = reinterpret_cast<intptr_t>(extension);
  if (extension && value != 1 && value != 2 && value != 3 && value != -1) return reinterpret_cast<void*>(extension);
  HMODULE opengl = GetModuleHandleW(L"opengl32.dll");
  return opengl ? reinterpret_cast<void*>(GetProcAddress(opengl, name)) : nullptr;
}
