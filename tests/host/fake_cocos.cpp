// A stand-in libcocos2d.dll for the engine seam's Wine tests: the engine's real exports that the
// bot uses (fake_cocos.def), with the engine's calling conventions, keeping what they were
// given. As in the engine, the director has no exported setAnimationInterval: the game sets its
// interval through the director's virtual (fakeGameSetsInterval here), which stores it and hands
// it to the application; the application's setter changes the application's interval only.
#include <windows.h>

#include "platform/calling.h"
#include "tests/host/fake_cocos_state.h"

namespace {

FakeEngineState state;

template <typename T>
T* self(void* object) {
  state.lastReceiver = object;
  return static_cast<T*>(object);
}

}  // namespace

extern "C" {

void* fakeSharedDirector() { return &state.director; }
double DAVA_THISCALL fakeGetAnimationInterval(void* object) { return self<FakeDirector>(object)->animationInterval; }
void DAVA_THISCALL fakeSetDeltaTime(void* object, float seconds) { self<FakeDirector>(object)->deltaTime = seconds; }
void* DAVA_THISCALL fakeGetScheduler(void* object) { return &self<FakeDirector>(object)->scheduler; }
float DAVA_THISCALL fakeGetTimeScale(void* object) { return static_cast<FakeScheduler*>(object)->timeScale; }
void* DAVA_THISCALL fakeGetTouchDispatcher(void* object) { return &self<FakeDirector>(object)->touchDispatcher; }
void DAVA_THISCALL fakeSetDispatchEvents(void* object, bool on) {
  static_cast<FakeTouchDispatcher*>(object)->dispatchEvents = on;
}
void* fakeSharedApplication() { return &state.application; }
void DAVA_THISCALL fakeSetApplicationInterval(void* object, double seconds) {
  FakeApplication* application = self<FakeApplication>(object);
  application->animationInterval = seconds;
  ++application->intervalSets;
}

// For the tests: the fake's state, and the game setting its own interval through the director.
__declspec(dllexport) FakeEngineState* fakeEngineState() { return &state; }
__declspec(dllexport) void fakeGameSetsInterval(double seconds) {
  state.director.animationInterval = seconds;
  state.application.animationInterval = seconds;
}
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
