// The cost of a hook on the call path: a function emitted into executable memory, called
// unhooked, hooked with a replacement that returns at once (the hook's one extra jump), and
// hooked with an empty replacement that forwards to the original through the trampoline (that
// jump, the replacement's own call, and the trampoline's jump back). Goals, as ratios to the
// unhooked call: returning at once at most 1.25x (one extra jump), forwarding at most 2x.
//
// The cost of a hook switch: one hook enabled and disabled again while 1 or 8 other threads of
// the process are busy, each of which the switch holds still and lets go twice. The busy threads
// either run code of their own or call the hooked function without a pause; a thread found
// inside the bytes the jump overwrites is let go for a millisecond, up to 20 times, before it is
// moved. Goal for one enable and disable, in every case: at most 1 ms, a sixteenth of a frame at
// 60 frames a second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/median_reporter.h"
#include "hooking/hook_engine.h"
#include "platform/os_code.h"

namespace {

using AddFn = int (*)(int, int);

// int add(int a, int b): mov edi, edi; push ebp; mov ebp, esp; mov eax, [ebp+8];
// add eax, [ebp+12]; pop ebp; ret
constexpr uint8_t addCode[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x08, 0x03, 0x45, 0x0C, 0x5D, 0xC3};

void* realAdd = nullptr;
int returningAdd(int a, int b) { return a + b; }
int forwardingAdd(int a, int b) { return reinterpret_cast<AddFn>(realAdd)(a, b); }

// A fresh copy of add, hooked with replacement (or not, for nullptr), the hook enabled or not.
struct HookedAdd {
  uint8_t* code;
  explicit HookedAdd(void* replacement, bool enable = true) {
    code = static_cast<uint8_t*>(osAllocateExecutableNear(addCode, 4096));
    std::memcpy(code, addCode, sizeof addCode);
    hookInitialise();
    if (replacement) {
      hookCreate(code, replacement, &realAdd);
      if (enable) hookEnable(code);
    }
  }
  ~HookedAdd() {
    hookUninitialise();
    osFreeExecutable(code, 4096);
  }
};

void callLoop(benchmark::State& state, void* replacement) {
  HookedAdd add(replacement);
  volatile AddFn call = reinterpret_cast<AddFn>(add.code);
  int sum = 0;
  for (auto _ : state) {
    sum += call(sum, 1);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_UnhookedCall(benchmark::State& state) { callLoop(state, nullptr); }
void BM_HookedReturningCall(benchmark::State& state) { callLoop(state, reinterpret_cast<void*>(returningAdd)); }
void BM_HookedForwardingCall(benchmark::State& state) { callLoop(state, reinterpret_cast<void*>(forwardingAdd)); }
BENCHMARK(BM_UnhookedCall);
BENCHMARK(BM_HookedReturningCall);
BENCHMARK(BM_HookedForwardingCall);

// Arguments: the number of busy threads, and whether they call the hooked function (1) or run
// code of their own (0).
void BM_SwitchHook(benchmark::State& state) {
  HookedAdd add(reinterpret_cast<void*>(forwardingAdd), false);
  const bool calling = state.range(1) != 0;
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int64_t i = 0; i < state.range(0); ++i)
    busy.emplace_back([&] {
      volatile AddFn call = reinterpret_cast<AddFn>(add.code);
      int sum = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        sum = calling ? call(sum, 1) : sum + 1;
        benchmark::DoNotOptimize(sum);
      }
    });
  bool switched = true;
  for (auto _ : state)
    switched = hookEnable(add.code) == HookStatus::Ok && hookDisableAll() == HookStatus::Ok && switched;
  stop = true;
  for (std::thread& thread : busy) thread.join();
  if (!switched) state.SkipWithError("a switch failed");
}
BENCHMARK(BM_SwitchHook)->ArgNames({"busy", "calling"})->ArgsProduct({{1, 8}, {0, 1}})->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter);
  const double unhooked = medianNanoseconds(reporter, "BM_UnhookedCall");
  reportFigure("hooked, returning at once / unhooked", medianNanoseconds(reporter, "BM_HookedReturningCall") / unhooked,
               "x", Goal::AtMost, 1.25);
  reportFigure("hooked, forwarding to the original / unhooked",
               medianNanoseconds(reporter, "BM_HookedForwardingCall") / unhooked, "x", Goal::AtMost, 2);
  std::printf("a call: unhooked %.2f ns, hooked returning at once %.2f ns, hooked forwarding %.2f ns\n", unhooked,
              medianNanoseconds(reporter, "BM_HookedReturningCall"),
              medianNanoseconds(reporter, "BM_HookedForwardingCall"));
  for (const char* busy : {"1", "8"}) {
    const std::string threads = std::string("busy:") + busy;
    reportFigure(("enable and disable one hook beside " + std::string(busy) + " busy thread(s) of their own").c_str(),
                 medianNanoseconds(reporter, "BM_SwitchHook/" + threads + "/calling:0") / 1000, " us", Goal::AtMost,
                 1000);
    reportFigure(
        ("enable and disable one hook beside " + std::string(busy) + " thread(s) calling the function").c_str(),
        medianNanoseconds(reporter, "BM_SwitchHook/" + threads + "/calling:1") / 1000, " us", Goal::AtMost, 1000);
  }
  return 0;
}
