// The engine seam on Windows: the director's and the application's functions, resolved from
// libcocos2d.dll by their decorated export names (engine_exports.h). sharedDirector and
// sharedApplication are static (cdecl) functions, the rest are member functions (thiscall).
// A missing module makes every call do nothing; once the module is there, each entry it lacks
// is named on the console once, and the calls that need it do nothing and report failure.
#include <windows.h>

#include "host/engine.h"
#include "host/engine_exports.h"
#include "platform/calling.h"
#include "platform/console_line.h"

namespace {

using GetObjectStaticFn = void*(__cdecl*)();
using GetDoubleFn = double(DAVA_THISCALL*)(void* object);
using SetDoubleFn = void(DAVA_THISCALL*)(void* object, double value);
using GetFloatFn = float(DAVA_THISCALL*)(void* object);
using SetFloatFn = void(DAVA_THISCALL*)(void* object, float value);
using GetObjectFn = void*(DAVA_THISCALL*)(void* object);
using SetBoolFn = void(DAVA_THISCALL*)(void* object, bool value);

struct EngineEntries {
  bool resolved = false;                          // the module was found and its exports read
  GetObjectStaticFn sharedDirector = nullptr;     // CCDirector::sharedDirector
  GetDoubleFn getAnimationInterval = nullptr;     // CCDirector::getAnimationInterval
  SetFloatFn setDeltaTime = nullptr;              // CCDirector::setDeltaTime
  GetObjectFn getScheduler = nullptr;             // CCDirector::getScheduler
  GetFloatFn getTimeScale = nullptr;              // CCScheduler::getTimeScale
  GetObjectFn getTouchDispatcher = nullptr;       // CCDirector::getTouchDispatcher
  SetBoolFn setDispatchEvents = nullptr;          // CCTouchDispatcher::setDispatchEvents
  GetObjectStaticFn sharedApplication = nullptr;  // CCApplication::sharedApplication
  SetDoubleFn setApplicationInterval = nullptr;   // CCApplication::setAnimationInterval
};

EngineEntries entries;

// Each entry with the place it is kept and what the bot loses without it.
struct EntryLookup {
  const char* exportName;
  void** slot;
  const char* needed;
};

const EntryLookup lookups[] = {
    {sharedDirectorExport, reinterpret_cast<void**>(&entries.sharedDirector),
     "the frame rate readout, the recording frame rate, the time scale, the delta time and the touch gating"},
    {getAnimationIntervalExport, reinterpret_cast<void**>(&entries.getAnimationInterval),
     "the frame rate readout and the recording frame rate"},
    {setDeltaTimeExport, reinterpret_cast<void**>(&entries.setDeltaTime), "the fixed delta time"},
    {getSchedulerExport, reinterpret_cast<void**>(&entries.getScheduler), "the time scale of new replays"},
    {getTimeScaleExport, reinterpret_cast<void**>(&entries.getTimeScale), "the time scale of new replays"},
    {getTouchDispatcherExport, reinterpret_cast<void**>(&entries.getTouchDispatcher), "the touch gating"},
    {setDispatchEventsExport, reinterpret_cast<void**>(&entries.setDispatchEvents), "the touch gating"},
    {sharedApplicationExport, reinterpret_cast<void**>(&entries.sharedApplication),
     "setting the frame rate (Apply FPS, playback, restore)"},
    {setApplicationIntervalExport, reinterpret_cast<void**>(&entries.setApplicationInterval),
     "setting the frame rate (Apply FPS, playback, restore)"},
};

// Looked up once the module is loaded; until then every call tries again.
const EngineEntries& engine() {
  if (entries.resolved) return entries;
  HMODULE module = GetModuleHandleA(engineModuleName);
  if (!module) return entries;
  for (const EntryLookup& lookup : lookups) {
    *lookup.slot = reinterpret_cast<void*>(GetProcAddress(module, lookup.exportName));
    if (!*lookup.slot)
      consoleLine("Engine entry %s not found in libcocos2d.dll: unavailable: %s", lookup.exportName, lookup.needed);
  }
  entries.resolved = true;
  return entries;
}

void* director() {
  const EngineEntries& e = engine();
  return e.sharedDirector ? e.sharedDirector() : nullptr;
}

}  // namespace

bool engineGetAnimationInterval(double& seconds) {
  void* d = director();
  if (!d || !entries.getAnimationInterval) return false;
  seconds = entries.getAnimationInterval(d);
  return true;
}

bool engineSetFrameInterval(double seconds) {
  const EngineEntries& e = engine();
  void* application = e.sharedApplication ? e.sharedApplication() : nullptr;
  if (!application || !e.setApplicationInterval) return false;
  e.setApplicationInterval(application, seconds);
  return true;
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
