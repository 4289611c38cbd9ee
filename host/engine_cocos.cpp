// The engine seam on Windows: the director's functions, resolved from libcocos2d.dll by their
// decorated export names (engine_exports.h). sharedDirector is a static (cdecl) function, the
// rest are member functions (thiscall). A missing module or export makes its calls do nothing
// and its reads give 0.
#include <windows.h>

#include "platform/calling.h"
#include "host/engine.h"
#include "host/engine_exports.h"

namespace {

using SharedDirectorFn = void*(__cdecl*)();
using GetDoubleFn = double(DAVA_THISCALL*)(void* object);
using SetDoubleFn = void(DAVA_THISCALL*)(void* object, double value);
using GetFloatFn = float(DAVA_THISCALL*)(void* object);
using SetFloatFn = void(DAVA_THISCALL*)(void* object, float value);
using GetObjectFn = void*(DAVA_THISCALL*)(void* object);
using SetBoolFn = void(DAVA_THISCALL*)(void* object, bool value);

struct EngineEntries {
  bool resolved = false;                          // the module was found and its exports read
  SharedDirectorFn sharedDirector = nullptr;      // CCDirector::sharedDirector
  GetDoubleFn getAnimationInterval = nullptr;     // CCDirector::getAnimationInterval
  SetDoubleFn setAnimationInterval = nullptr;     // CCDirector::setAnimationInterval
  SetFloatFn setDeltaTime = nullptr;              // CCDirector::setDeltaTime
  GetObjectFn getScheduler = nullptr;             // CCDirector::getScheduler
  GetFloatFn getTimeScale = nullptr;              // CCScheduler::getTimeScale
  GetObjectFn getTouchDispatcher = nullptr;       // CCDirector::getTouchDispatcher
  SetBoolFn setDispatchEvents = nullptr;          // CCTouchDispatcher::setDispatchEvents
};

EngineEntries entries;

template <typename Fn>
Fn find(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Looked up once the module is loaded; until then every call tries again.
const EngineEntries& engine() {
  if (entries.resolved) return entries;
  HMODULE module = GetModuleHandleA(engineModuleName);
  if (!module) return entries;
  entries.sharedDirector = find<SharedDirectorFn>(module, sharedDirectorExport);
  entries.getAnimationInterval = find<GetDoubleFn>(module, getAnimationIntervalExport);
  entries.setAnimationInterval = find<SetDoubleFn>(module, setAnimationIntervalExport);
  entries.setDeltaTime = find<SetFloatFn>(module, setDeltaTimeExport);
  entries.getScheduler = find<GetObjectFn>(module, getSchedulerExport);
  entries.getTimeScale = find<GetFloatFn>(module, getTimeScaleExport);
  entries.getTouchDispatcher = find<GetObjectFn>(module, getTouchDispatcherExport);
  entries.setDispatchEvents = find<SetBoolFn>(module, setDispatchEventsExport);
  entries.resolved = true;
  return entries;
}

void* director() {
  const EngineEntries& e = engine();
  return e.sharedDirector ? e.sharedDirector() : nullptr;
}

}  // namespace

double engineGetAnimationInterval() {
  void* d = director();
  return d && entries.getAnimationInterval ? entries.getAnimationInterval(d) : 0.0;
}

void engineSetAnimationInterval(double seconds) {
  if (void* d = director(); d && entries.setAnimationInterval) entries.setAnimationInterval(d, seconds);
}

void engineSetDeltaTime(float seconds) {
  if (void* d = director(); d && entries.setDeltaTime) entries.setDeltaTime(d, seconds);
}

float engineGetTimeScale() {
  void* d = director();
  void* scheduler = d && entries.getScheduler ? entries.getScheduler(d) : nullptr;
  return scheduler && entries.getTimeScale ? entries.getTimeScale(scheduler) : 0.0f;
}

void engineSetTouchDispatch(bool on) {
  void* d = director();
  void* dispatcher = d && entries.getTouchDispatcher ? entries.getTouchDispatcher(d) : nullptr;
  if (dispatcher && entries.setDispatchEvents) entries.setDispatchEvents(dispatcher, on);
}
