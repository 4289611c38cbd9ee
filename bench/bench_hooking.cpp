// The cost of a hook on the call path: a function emitted into executable memory, called
// unhooked, hooked with a replacement that returns at once (the hook's one extra jump), and
// hooked with an empty replacement that forwards to the original through the trampoline (that
// jump, the replacement's own call, and the trampoline's jump back). Goals, as ratios to the
// unhooked call: returning at once at most 1.25x (one extra jump), forwarding at most 2x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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

// A fresh copy of add, hooked with replacement (or not, for nullptr).
struct HookedAdd {
  uint8_t* code;
  explicit HookedAdd(void* replacement) {
    code = static_cast<uint8_t*>(osAllocateExecutableNear(addCode, 4096));
    std::memcpy(code, addCode, sizeof addCode);
    hookInitialise();
    if (replacement) {
      hookCreate(code, replacement, &realAdd);
      hookEnable(code);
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

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter);
  const double unhooked = medianNanoseconds(reporter, "BM_UnhookedCall");
  reportFigure("hooked, returning at once / unhooked", medianNanoseconds(reporter, "BM_HookedReturningCall") / unhooked,
               "x", Goal::AtMost, 1.25);
  reportFigure("hooked, forwarding to the original / unhooked",
               medianNanoseconds(reporter, "BM_HookedForwardingCall") / unhooked, "x", Goal::AtMost, 2);
  return 0;
}
