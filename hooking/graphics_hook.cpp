/*
 * Looks up the buffer swap function once and shares its address with the bind, so set-up must come
 * first.
 */
#include "hooking/graphics_hook.h"

#include "platform/os_code.h"

namespace {

constexpr const char* openGlModule = "opengl32.dll";
constexpr const char* swapBuffersName = "wglSwapBuffers";

struct GraphicsHook {
  void* swapBuffers = nullptr;  // opengl32's wglSwapBuffers once set up; none at load
};

GraphicsHook graphics;

}  // namespace

HookStatus graphicsHookSetUp() {
  if (graphics.swapBuffers) return HookStatus::Ok;
  if (void* module = osFindModule(openGlModule)) graphics.swapBuffers = osFindSymbol(module, swapBuffersName);
  return hookInitialise();  // the bind creates a hook
}

HookStatus graphicsHookBind(void** original, void* replacement) {
  void* target = graphics.swapBuffers;
  // A repeated bind stops here with AlreadyCreated, and the first replacement stays in place.
  if (const HookStatus created = hookCreate(target, replacement, original); created != HookStatus::Ok) return created;
  return hookEnable(target);
}

// Without this after hookUninitialise, the next set-up would return early and leave the engine
// uninitialised.
void graphicsHookShutdown() { graphics.swapBuffers = nullptr; }

void* graphicsHookSwapBuffers() { return graphics.swapBuffers; }
