// A stand-in libcocos2d.dll for the engine seam's Wine test: the director's functions under the
// engine's decorated export names (fake_cocos.def), with its calling conventions, keeping what
// they were given.
#include <windows.h>

#include "platform/calling.h"

namespace {

struct FakeScheduler {
  float timeScale = 0.75f;
};

struct FakeTouchDispatcher {
  bool dispatchEvents = true;
};

struct FakeDirector {
  double animationInterval = 1.0 / 60.0;
  float deltaTime = 0.0f;
  FakeScheduler scheduler;
  FakeTouchDispatcher touchDispatcher;
  void* lastReceiver = nullptr;  // the receiver of the last member call
};

FakeDirector director;

FakeDirector* self(void* object) {
  director.lastReceiver = object;
  return static_cast<FakeDirector*>(object);
}

}  // namespace

extern "C" {

void* fakeSharedDirector() { return &director; }
double DAVA_THISCALL fakeGetAnimationInterval(void* object) { return self(object)->animationInterval; }
void DAVA_THISCALL fakeSetAnimationInterval(void* object, double seconds) { self(object)->animationInterval = seconds; }
void DAVA_THISCALL fakeSetDeltaTime(void* object, float seconds) { self(object)->deltaTime = seconds; }
void* DAVA_THISCALL fakeGetScheduler(void* object) { return &self(object)->scheduler; }
float DAVA_THISCALL fakeGetTimeScale(void* object) { return static_cast<FakeScheduler*>(object)->timeScale; }
void* DAVA_THISCALL fakeGetTouchDispatcher(void* object) { return &self(object)->touchDispatcher; }
void DAVA_THISCALL fakeSetDispatchEvents(void* object, bool on) {
  static_cast<FakeTouchDispatcher*>(object)->dispatchEvents = on;
}

// For the test: the fake's state.
__declspec(dllexport) void* fakeDirectorState() { return &director; }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
