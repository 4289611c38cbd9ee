#pragma once
// The clock speedhack: GetTickCount, GetTickCount64 and QueryPerformanceCounter of the whole
// process run at clockFactor times real time while the replacements are attached.
#include <cstdint>

#include "host/calling.h"
#include "time/published_origins.h"

using GetTickCountFn = uint32_t(DAVA_STDCALL*)();
using GetTickCount64Fn = uint64_t(DAVA_STDCALL*)();
using QueryPerformanceCounterFn = int(DAVA_STDCALL*)(int64_t* count);

struct ClockSpeedState {
  double clockFactor = 1.0;                                   // the last speed applied other than 1.0; 1.0 at load
  bool clockHooksInstalled = false;                           // the three replacements are attached; false at load
  GetTickCountFn realGetTickCount = nullptr;                  // GetTickCount, or its trampoline while attached; none at load
  GetTickCount64Fn realGetTickCount64 = nullptr;              // GetTickCount64, likewise; none at load
  QueryPerformanceCounterFn realQueryPerformanceCounter = nullptr;  // QueryPerformanceCounter, likewise; none at load
  PublishedOrigins published;                                 // rate and baselines the replacements read; zero at load
};

extern ClockSpeedState clockSpeed;

// The step-clamp jump that installing the clock hooks writes into the game, never restored.
constexpr uint32_t stepClampOffset = 0x202AAA;
constexpr uint8_t stepClampJump[2] = {0xEB, 0x2E};  // EB 2E: jmp short +0x2E (over the next 46 bytes)

// Installs the replacements at factor 1.0 (and writes the step-clamp jump into the game).
// Does nothing once installed; without Kernel32.dll, or when the attach fails, it stays
// uninstalled and the next call tries again.
void installClockHooks();
// 1.0 removes the replacements; another positive finite speed (re)installs them at that rate,
// each clock carrying on from its present reading. 0, negative and non-finite speeds are
// refused: nothing changes.
void applyClockSpeed(float speed);
// Detaches the replacements in one transaction (what applying 1.0 does); for the library's
// unload as well. Does nothing while not installed.
void removeClockHooks();

// The rate and baselines in force, as the replacements see them.
ClockOrigins currentClockOrigins();

// The real performance counter, unscaled, whether or not the replacements are attached: for
// code of the bot's own that must keep real time (the overlay's frame time). 0 without one.
int64_t realPerformanceCounter();

uint32_t DAVA_STDCALL scaledGetTickCount();
uint64_t DAVA_STDCALL scaledGetTickCount64();
int DAVA_STDCALL scaledQueryPerformanceCounter(int64_t* count);
