#include "time/clock_speed.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "hooking/hook_engine.h"
#include "host/host_code.h"
#include "host/patch_table.h"
#include "platform/os_code.h"

ClockSpeedState clockSpeed;

namespace {

constexpr const char* kernelModule = "Kernel32.dll";
constexpr const char* stepClampName = "The step clamp's jump";

uint32_t readRealTickCount() { return clockSpeed.realGetTickCount ? clockSpeed.realGetTickCount() : 0; }
uint64_t readRealTickCount64() { return clockSpeed.realGetTickCount64 ? clockSpeed.realGetTickCount64() : 0; }
int64_t readRealCounter() {
  int64_t count = 0;
  if (clockSpeed.realQueryPerformanceCounter) clockSpeed.realQueryPerformanceCounter(&count);
  return count;
}

// Publishes a new rate. With `carryOn` each clock goes on from its present hooked reading;
// without it (a fresh attach) the hooked clocks start at the real ones.
void publishRate(float speed, bool carryOn) {
  const ClockOrigins old = loadOrigins(clockSpeed.published);
  beginOriginsChange(clockSpeed.published);
  ClockOrigins next{};
  next.rate = clockRate(speed);
  next.tickBaseline = readRealTickCount();
  next.tick64Baseline = readRealTickCount64();
  next.counterBaseline = readRealCounter();
  next.tickHooked = carryOn ? hookedTickCount(old, next.tickBaseline) : next.tickBaseline;
  next.tick64Hooked = carryOn ? hookedTickCount64(old, next.tick64Baseline) : next.tick64Baseline;
  next.counterHooked = carryOn ? hookedCounter(old, next.counterBaseline) : next.counterBaseline;
  endOriginsChange(clockSpeed.published, next);
}

// Whether every clock that was found reads at its hooked origin what it reads at its real one:
// at rate 1.0, then the hooked readings are the real ones exactly.
bool hookedClocksAreReal(const ClockOrigins& origins) {
  return (!clockSpeed.realGetTickCount || origins.tickHooked == origins.tickBaseline) &&
         (!clockSpeed.realGetTickCount64 || origins.tick64Hooked == origins.tick64Baseline) &&
         (!clockSpeed.realQueryPerformanceCounter || origins.counterHooked == origins.counterBaseline);
}

constexpr const char* clockNames[3] = {"GetTickCount", "GetTickCount64", "QueryPerformanceCounter"};

// Makes the hook of clock `index` of Kernel32 once, with the replacement of the clock's own
// type; its trampoline goes into `real`. True when the hook is made, or when Kernel32 has no such
// clock (it is left alone).
template <typename Fn>
bool hookClock(void* kernel, int index, Fn& real, std::type_identity_t<Fn> replacement) {
  if (clockSpeed.hookedClocks[index]) return true;
  void* clock = osFindSymbol(kernel, clockNames[index]);
  if (!clock) return true;
  if (hookCreateTyped<Fn>(clock, replacement, &real) != HookStatus::Ok) return false;
  clockSpeed.hookedClocks[index] = clock;
  return true;
}

// Switches every clock hook on or off in one batch; true when it was written.
bool switchClockHooks(bool on) {
  HookSwitch switches[3];
  size_t count = 0;
  for (void* clock : clockSpeed.hookedClocks)
    if (clock) switches[count++] = {clock, on};
  return hookSwitch(switches, count) == HookStatus::Ok;
}

}  // namespace

void installClockHooks() {
  if (clockSpeed.clockHooksInstalled) return;
  if (applyCodePatch(stepClampName, stepClampPatch)) clockSpeed.stepClampJumped = true;
  void* kernel = osFindModule(kernelModule);
  if (!kernel) return;
  hookInitialise();  // may run again; start-up has usually run it
  // Every hook is tried, so that the next call has fewer to make.
  bool made = hookClock(kernel, 0, clockSpeed.realGetTickCount, scaledGetTickCount);
  made = hookClock(kernel, 1, clockSpeed.realGetTickCount64, scaledGetTickCount64) && made;
  made = hookClock(kernel, 2, clockSpeed.realQueryPerformanceCounter, scaledQueryPerformanceCounter) && made;
  if (!made) return;
  // The baselines are in place before the first replacement can be entered.
  publishRate(1.0f, false);
  clockSpeed.clockHooksInstalled = switchClockHooks(true);
}

void removeClockHooks() {
  if (!clockSpeed.clockHooksInstalled) return;
  // A detach that failed leaves the replacements attached, and so the state installed.
  if (switchClockHooks(false)) clockSpeed.clockHooksInstalled = false;
}

void restoreStepClamp() {
  if (clockSpeed.stepClampJumped && revertCodePatch(stepClampName, stepClampPatch)) clockSpeed.stepClampJumped = false;
}

void applyClockSpeed(float speed) {
  if (!std::isfinite(speed) || !(speed > 0.0f)) return;
  if (speed == 1.0f) {
    // clockFactor keeps the previous speed.
    if (!clockSpeed.clockHooksInstalled) return;
    // Real speed from the present hooked readings on. When these are the real readings, the
    // hooked clocks now equal the real ones at every moment, so detaching changes no reading;
    // otherwise detaching would make them jump by what the speedhack gained or lost, and the
    // replacements stay attached at rate 1.0.
    publishRate(1.0f, true);
    if (hookedClocksAreReal(currentClockOrigins())) removeClockHooks();
    return;
  }
  installClockHooks();
  // A fresh attach starts at the real clocks at rate 1.0; either way the new rate goes on
  // from each clock's present hooked reading.
  if (clockSpeed.clockHooksInstalled) publishRate(speed, true);
  clockSpeed.clockFactor = speed;
}

ClockOrigins currentClockOrigins() { return loadOrigins(clockSpeed.published); }

int64_t realPerformanceCounter() {
  QueryPerformanceCounterFn counter = clockSpeed.realQueryPerformanceCounter;
  if (!counter) {
    void* kernel = osFindModule(kernelModule);
    counter =
        kernel ? reinterpret_cast<QueryPerformanceCounterFn>(osFindSymbol(kernel, "QueryPerformanceCounter")) : nullptr;
  }
  int64_t count = 0;
  if (counter) counter(&count);
  return count;
}

uint32_t DAVA_STDCALL scaledGetTickCount() {
  return readHooked<offsetof(ClockOrigins, tickBaseline), 8>(clockSpeed.published, readRealTickCount, hookedTickCount);
}

uint64_t DAVA_STDCALL scaledGetTickCount64() {
  return readHooked<offsetof(ClockOrigins, tick64Baseline), 16>(clockSpeed.published, readRealTickCount64,
                                                                hookedTickCount64);
}

int DAVA_STDCALL scaledQueryPerformanceCounter(int64_t* count) {
  if (!count) return 0;  // as the real function, nothing is written through a null pointer
  *count =
      readHooked<offsetof(ClockOrigins, counterBaseline), 16>(clockSpeed.published, readRealCounter, hookedCounter);
  return 1;
}
