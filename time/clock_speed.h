#pragma once
// The clock speedhack: GetTickCount, GetTickCount64 and QueryPerformanceCounter of the whole
// process run at the applied speed times real time while the replacements are attached.
#include <cstdint>

#include "platform/calling.h"
#include "time/published_origins.h"

using GetTickCountFn = uint32_t(DAVA_STDCALL*)();
using GetTickCount64Fn = uint64_t(DAVA_STDCALL*)();
using QueryPerformanceCounterFn = int(DAVA_STDCALL*)(int64_t* count);

// Each clock's hook is made once and then switched on and off. Its trampoline, kept in realX,
// stays there for the life of the process and always reaches the real clock, the hook on or
// off: realX never holds the clock's own address, which a replacement still running could call
// after a new attach, running a replacement inside itself.
struct ClockSpeedState {
  double clockFactor = 1.0;                       // the last speed applied other than 1.0; 1.0 at load
  bool clockHooksInstalled = false;               // the replacements are attached (at 1.0 too); false at load
  bool stepClampJumped = false;                   // the bot's step-clamp jump stands in the game; false at load
  GetTickCountFn realGetTickCount = nullptr;      // trampoline to GetTickCount once hooked; none at load
  GetTickCount64Fn realGetTickCount64 = nullptr;  // trampoline to GetTickCount64 once hooked; none at load
  QueryPerformanceCounterFn realQueryPerformanceCounter = nullptr;  // trampoline to QueryPerformanceCounter once
                                                                    // hooked; none at load
  void* hookedClocks[3] = {};  // the clock functions hooked (GetTickCount, GetTickCount64,
                               // QueryPerformanceCounter), each once its hook is made; none at load
  PublishedOrigins published;  // rate and baselines the replacements read; zero at load
};

extern ClockSpeedState clockSpeed;

// Installs the replacements at factor 1.0, and writes the step-clamp jump (stepClampPatch)
// into the game where the game's own bytes stand (else one console line, and the clamp stays).
// The clocks that Kernel32.dll has are attached together, as one batch of the hook engine
// (initialised here when it is not yet), or none is. Does nothing once installed; without
// Kernel32.dll, or when the attach fails, it stays uninstalled and the next call tries again.
void installClockHooks();
// Every change carries each clock on from its present hooked reading: no hooked reading ever
// goes backwards or jumps. A positive finite speed other than 1.0 (re)installs the
// replacements at that rate. 1.0, while they are attached, gives real speed: when the hooked
// clocks read what the real ones read (as when no other speed has run since the attach), the
// replacements are detached in one batch; otherwise the hooked clocks are ahead of or
// behind the real ones, and they stay attached at rate 1.0 keeping that offset, since
// detaching would make every clock of the process jump by it. clockFactor keeps the previous
// speed either way. 0, negative and non-finite speeds are refused: nothing changes.
void applyClockSpeed(float speed);
// Detaches the replacements in one batch, whatever they gained or lost: for the
// library's unload, where nothing may lead into the library any more. The clocks then rejoin
// the real ones, jumping back by what a speed above 1.0 gained, or forward by what one below
// lost. Does nothing while not installed.
void removeClockHooks();
// For the library's unload: the game's own step clamp back, where the bot's jump stands.
void restoreStepClamp();

// The rate and baselines in force, as the replacements see them.
ClockOrigins currentClockOrigins();

// The real performance counter, unscaled, whether or not the replacements are attached: for
// code of the bot's own that must keep real time (the overlay's frame time). 0 without one.
int64_t realPerformanceCounter();

uint32_t DAVA_STDCALL scaledGetTickCount();
uint64_t DAVA_STDCALL scaledGetTickCount64();
int DAVA_STDCALL scaledQueryPerformanceCounter(int64_t* count);
