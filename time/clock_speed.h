#pragma once
// The clock speedhack: GetTickCount, GetTickCount64 and QueryPerformanceCounter of the whole
// process run at clockFactor times real time while the replacements are attached.
#include <cstdint>

#include "host/calling.h"

using GetTickCountFn = uint32_t(DAVA_STDCALL*)();
using GetTickCount64Fn = uint64_t(DAVA_STDCALL*)();
using QueryPerformanceCounterFn = int(DAVA_STDCALL*)(int64_t* count);

// Installs the replacements at factor 1.0 (and writes the step-clamp jump into the game).
void installClockHooks();
// 1.0 removes the replacements; another positive finite speed (re)installs them at that rate.
void applyClockSpeed(float speed);

// The real performance counter, unscaled, whether or not the replacements are attached: for
// code of the bot's own that must keep real time (the overlay's frame time).
int64_t realPerformanceCounter();

uint32_t DAVA_STDCALL scaledGetTickCount();
uint64_t DAVA_STDCALL scaledGetTickCount64();
int DAVA_STDCALL scaledQueryPerformanceCounter(int64_t* count);
