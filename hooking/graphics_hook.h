#pragma once
// Finds the process's graphics API and hooks entries of its method table. For OpenGL the table
// holds the 337 functions of opengl32.dll by name; index 336 is wglSwapBuffers.
//
// The automatic choice looks for the libraries in the order d3d9, d3d10, d3d11, d3d12,
// opengl32, vulkan. This bot has a path for OpenGL only, the API the game draws with, so
// opengl32.dll is chosen whenever it is loaded, even when a Direct3D library was loaded too
// (by an overlay or a video codec, say). With only a Direct3D or Vulkan library loaded, or none,
// init returns 0 having set nothing up, and a later bind does nothing.

#include <type_traits>

constexpr int renderTypeNone = 0;
constexpr int renderTypeD3D9 = 1;
constexpr int renderTypeD3D10 = 2;
constexpr int renderTypeD3D11 = 3;
constexpr int renderTypeD3D12 = 4;
constexpr int renderTypeOpenGL = 5;
constexpr int renderTypeVulkan = 6;
constexpr int renderTypeAuto = 7;
constexpr int swapBuffersIndex = 336;

constexpr int graphicsHookOk = 0;
constexpr int graphicsHookNotSupported = -2;    // a render type without a path here
constexpr int graphicsHookModuleNotFound = -3;  // OpenGL asked for, opengl32.dll not loaded
constexpr int graphicsHookNotInitialised = -4;  // bind with no table set up
constexpr int graphicsHookBadIndex = -5;        // bind: no such entry, or the entry is missing
constexpr int graphicsHookBindFailed = -6;      // bind: the engine refused the hook

// 0 on success, and also when no graphics library is loaded (a later bind then does nothing).
// Once a table is set up further calls return 0 at once.
int graphicsHookInit(int renderType);
// Creates a hook on the table's entry and, when that worked, enables it.
int graphicsHookBind(int index, void** original, void* replacement);
// The same with the original's place and the replacement as the entry's pointer type Fn, so that
// a replacement of another signature does not compile.
template <typename Fn>
int graphicsHookBindTyped(int index, Fn* original, std::type_identity_t<Fn> replacement) {
  return graphicsHookBind(index, reinterpret_cast<void**>(original), reinterpret_cast<void*>(replacement));
}
// Releases the table; the hooks themselves go with hookDisableAll / hookUninitialise.
void graphicsHookShutdown();
// The render type set up (renderTypeOpenGL), or renderTypeNone.
int graphicsHookRenderType();
// The table's entry at index, or nullptr.
void* graphicsHookMethod(int index);
