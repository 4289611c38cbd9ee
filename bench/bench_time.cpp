// The cost of the hooked performance counter: the process's QueryPerformanceCounter (a fake of
// this program, hooked for real by the clock hooks at speed 2.0) against the same
// function unhooked. Two fakes: one that reads the system's monotonic clock, as the real
// counter reads a hardware clock (the goal: at most 1.5x), and one that only loads a stored
// value, which shows the replacement's own cost (the goal: at most 10 ns added, a few
// double-precision operations).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "hooking/hook_engine.h"
#include "platform/os_code.h"
#include "tests/time/fake_kernel_clocks.h"
#include "time/clock_speed.h"

namespace {

QueryPerformanceCounterFn volatile processCounter = fakeQueryPerformanceCounter;
std::vector<uint8_t> gameImage(0x210000, 0xCC);  // where the step-clamp jump is written

void setUpProcess() {
  static bool done = false;
  if (done) return;
  osSetMainModuleBase(reinterpret_cast<uintptr_t>(gameImage.data()));
  registerFakeKernel();
  hookInitialise();
  done = true;
}

void runCounter(benchmark::State& state, bool live, bool hooked) {
  setUpProcess();
  fakeClocks.live = live;
  // Unhooked: detached as at unload, since 1.0 after 2.0 keeps the replacements attached.
  if (hooked)
    applyClockSpeed(2.0f);
  else
    removeClockHooks();
  if (clockSpeed.clockHooksInstalled != hooked) state.SkipWithError("the clock hooks did not follow");
  int64_t count = 0;
  for (auto _ : state) {
    processCounter(&count);
    benchmark::DoNotOptimize(count);
  }
}

void BM_SystemClockUnhooked(benchmark::State& state) { runCounter(state, true, false); }
void BM_SystemClockHooked(benchmark::State& state) { runCounter(state, true, true); }
void BM_StoredValueUnhooked(benchmark::State& state) { runCounter(state, false, false); }
void BM_StoredValueHooked(benchmark::State& state) { runCounter(state, false, true); }

BENCHMARK(BM_SystemClockUnhooked);
BENCHMARK(BM_SystemClockHooked);
BENCHMARK(BM_StoredValueUnhooked);
BENCHMARK(BM_StoredValueHooked);

void printTimes(const MedianReporter& reporter, const char* what, const char* hooked, const char* unhooked) {
  const double h = medianNanoseconds(reporter, hooked), u = medianNanoseconds(reporter, unhooked);
  std::printf("%s: hooked %.1f ns, unhooked %.1f ns (%.2fx, +%.1f ns)\n", what, h, u, h / u, h - u);
}

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter);
  printTimes(reporter, "counter over the system clock", "BM_SystemClockHooked", "BM_SystemClockUnhooked");
  reportFigure(
      "counter over the system clock: hooked / unhooked",
      medianNanoseconds(reporter, "BM_SystemClockHooked") / medianNanoseconds(reporter, "BM_SystemClockUnhooked"), "x",
      Goal::AtMost, 1.5);
  printTimes(reporter, "counter over a stored value", "BM_StoredValueHooked", "BM_StoredValueUnhooked");
  reportFigure(
      "counter over a stored value: added by the replacement",
      medianNanoseconds(reporter, "BM_StoredValueHooked") - medianNanoseconds(reporter, "BM_StoredValueUnhooked"),
      " ns", Goal::AtMost, 10);
  removeClockHooks();
  return 0;
}
