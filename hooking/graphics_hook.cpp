#include "hooking/graphics_hook.h"

#include <vector>

#include "hooking/hook_engine.h"
#include "hooking/opengl_methods.h"
#include "platform/os_code.h"

namespace {

struct GraphicsHook {
  int renderType = renderTypeNone;  // the API whose table is set up; none at load
  std::vector<void*> methods;       // the table, looked up by name; empty at load
};

GraphicsHook graphics;

int setUpOpenGl() {
  void* module = osFindModule("opengl32.dll");
  if (!module) return graphicsHookModuleNotFound;
  graphics.methods.assign(openGlMethodCount, nullptr);
  for (int i = 0; i < openGlMethodCount; ++i) graphics.methods[i] = osFindSymbol(module, openGlMethodNames[i]);
  hookInitialise();
  graphics.renderType = renderTypeOpenGL;
  return graphicsHookOk;
}

}  // namespace

int graphicsHookInit(int renderType) {
  if (graphics.renderType != renderTypeNone) return graphicsHookOk;
  if (renderType != renderTypeAuto && renderType != renderTypeOpenGL) return graphicsHookNotSupported;
  const int status = setUpOpenGl();
  // The automatic choice without opengl32.dll (none loaded, or only Direct3D or Vulkan, for
  // which there is no path here) succeeds having set nothing up.
  if (status == graphicsHookModuleNotFound && renderType == renderTypeAuto) return graphicsHookOk;
  return status;
}

int graphicsHookBind(int index, void** original, void* replacement) {
  if (graphics.renderType == renderTypeNone) return graphicsHookNotInitialised;
  if (index < 0 || index >= static_cast<int>(graphics.methods.size()) || !graphics.methods[index])
    return graphicsHookBadIndex;
  void* target = graphics.methods[index];
  if (hookCreate(target, replacement, original) != HookStatus::Ok) return graphicsHookBindFailed;
  return hookEnable(target) == HookStatus::Ok ? graphicsHookOk : graphicsHookBindFailed;
}

void graphicsHookShutdown() {
  graphics.methods.clear();
  graphics.methods.shrink_to_fit();
  graphics.renderType = renderTypeNone;
}

int graphicsHookRenderType() { return graphics.renderType; }

void* graphicsHookMethod(int index) {
  if (index < 0 || index >= static_cast<int>(graphics.methods.size())) return nullptr;
  return graphics.methods[index];
}
