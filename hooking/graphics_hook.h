#pragma once
// The overlay's way into every presented frame: a hook on wglSwapBuffers of opengl32.dll, the
// graphics library the game draws with and the only one this bot has a path for. No other
// graphics library (Direct3D, Vulkan) is looked for, whether it is loaded or not.
//
// graphicsHookSetUp looks for opengl32.dll among the loaded modules (it never loads it) and, when
// it is there, takes its wglSwapBuffers as the function to bind; once that is found, further
// calls change nothing. Without opengl32.dll it succeeds having set nothing up, and a bind then
// does nothing: it answers BadArgument (no function there) and leaves the original's place empty.
#include <type_traits>

#include "hooking/hook_engine.h"

// Also initialises the hook engine, for the bind; answers with that status: Ok once set up, and
// also when opengl32.dll is not loaded.
HookStatus graphicsHookSetUp();
// Creates the hook on wglSwapBuffers and, when that worked, enables it at once. A hook that
// cannot be made leaves the original's place as it was; one made but not enabled has put its
// trampoline there, and the next enable-all switches it on.
HookStatus graphicsHookBind(void** original, void* replacement);
// The same with the original's place and the replacement as wglSwapBuffers's pointer type Fn,
// so that a replacement of another signature does not compile.
template <typename Fn>
HookStatus graphicsHookBindTyped(Fn* original, std::type_identity_t<Fn> replacement) {
  return graphicsHookBind(reinterpret_cast<void**>(original), reinterpret_cast<void*>(replacement));
}
// Forgets what was set up; the hook itself goes with hookDisableAll / hookUninitialise.
void graphicsHookShutdown();
// The wglSwapBuffers that a bind hooks, or nullptr while none is set up.
void* graphicsHookSwapBuffers();
