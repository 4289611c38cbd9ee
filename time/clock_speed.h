#pragma once
// The clock speedhack: GetTickCount, GetTickCount64 and QueryPerformanceCounter of the whole
// process run at the applied speed times real time while the replacements are attached.
#include <cstdint>

#include "platform/calling.h"
#include "time/published_origins.h"

using GetTickCountFn = uint32_t(DAVA_STDCALL*)();
using GetTickCount64Fn = uint64_t(DAVA_STDCALL*)();
using QueryPerformanceCounterFn = int(DAVA_STDCALL*)(int64_t* count);

struct ClockSpeedState {
  double clockFactor = 1.0;                       // the last speed applied other than 1.0; 1.0 at load
  bool clockHooksInstalled = false;               // the replacements are attached (at 1.0 too); false at load
  bool stepClampJumped = false;                   // the bot's step-clamp jump stands in the game; false at load
  GetTickCountFn realGetTickCount = nullptr;      // GetTickCount, or its trampoline while attached; none at load
  GetTickCount64Fn realGetTickCount64 = nullptr;  // GetTickCount64, likewise; none at load
  QueryPerformanceCounterFn realQueryPerformanceCounter = nullptr;  // QueryPerformanceCounter, likewise; none at load
  PublishedOrigins published;  // rate and baselines the replacements read; zero at load
};

extern ClockSpeedState clockSpeed;

// Installs the replacements at factor 1.0, and writes the step-clamp jump (stepClampPatch)
// into the game where the game's own bytes stand (else one console line, and the clamp stays).
// Does nothing once installed; without Kernel32.dll, or when the attach fails, it stays
// uninstalled and the next call tries again.
void installClockHooks();
// Every change carries each clock on from its present hooked reading: no hooked reading ever
// goes backwards or jumps. A positive finite speed other than 1.0 (re)installs the
// replacements at that rate. 1.0, while they are attached, gives real speed: when the hooked
// clocks read what the real ones read (as when no other speed has run since the attach), the
// replacements are detached in one transaction; otherwise the hooked clocks are ahead of or
// behind the real ones, and they stay attached at rate 1.0 keeping that offset, since
// detaching would make every clock of the process jump by it. clockFactor keeps the previous
// speed either way. 0, negative and non-finite speeds are refused: nothing changes.
void applyClockSpeed(float speed);
// Detaches the replacements in one transaction, whatever they gained or lost: for the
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
