// The cost of the hooked performance counter: the process's QueryPerformanceCounter (a fake of
// this program, hooked for real by the clock transactions at speed 2.0) against the same
// function unhooked. Two fakes: one that reads the system's monotonic clock, as the real
// counter reads a hardware clock (the goal: at most 1.5x), and one that only loads a stored
// value, which shows the replacement's own cost in nanoseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../tests/time/fake_kernel_clocks.h"
#include "hooking/hook_engine.h"
#include "platform/os_code.h"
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

// Repeated, with the ratios taken between medians: the system clock's own cost varies with
// the machine's load.
BENCHMARK(BM_SystemClockUnhooked)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SystemClockHooked)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_StoredValueUnhooked)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_StoredValueHooked)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps the median time per iteration of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && run.iterations > 0)
        seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void printRatio(const RatioReporter& reporter, const char* what, const char* hooked, const char* unhooked,
                const char* goal) {
  const auto h = reporter.seconds.find(hooked);
  const auto u = reporter.seconds.find(unhooked);
  if (h == reporter.seconds.end() || u == reporter.seconds.end() || u->second <= 0) return;
  std::printf("%s: hooked/unhooked = %.2fx (%.1f ns vs %.1f ns, +%.1f ns)%s\n", what, h->second / u->second,
              h->second * 1e9, u->second * 1e9, (h->second - u->second) * 1e9, goal);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatio(reporter, "counter over the system clock", "BM_SystemClockHooked", "BM_SystemClockUnhooked",
             "  [goal: at most 1.5x]");
  printRatio(reporter, "counter over a stored value", "BM_StoredValueHooked", "BM_StoredValueUnhooked", "");
  removeClockHooks();
  benchmark::Shutdown();
  return 0;
}
