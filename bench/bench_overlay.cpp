// The overlay host's cost per presented frame. Hidden: overlaySwapBuffers adds a flag test, the
// input gating and the call to the real wglSwapBuffers, measured against calling that function
// directly (goal: at most 100 ns added). Visible: building and rendering one frame of the three
// windows, headless (goal: at most 2 ms, an eighth of a frame at 60 fps).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/median_reporter.h"
#include "imgui.h"
#include "overlay/overlay_host.h"
#include "overlay/overlay_state.h"
#include "platform/calling.h"

namespace {

int presentedFrames = 0;
int DAVA_STDCALL fakeSwapBuffers(void*) {
  benchmark::ClobberMemory();
  return ++presentedFrames;
}

// Called through a volatile pointer so that neither call can be inlined.
SwapBuffersFn volatile directSwap = fakeSwapBuffers;
SwapBuffersFn volatile hostedSwap = overlaySwapBuffers;
void* const gameDc = reinterpret_cast<void*>(0x1234);

void setUpOnce() {
  overlay.realSwapBuffers = fakeSwapBuffers;
  if (!overlay.initialised) {
    hostedSwap(gameDc);  // the first call sets the UI up
    ImGui::GetIO().IniFilename = nullptr;
  }
}

void swapDirect(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(directSwap(gameDc));
}

void swapHidden(benchmark::State& state) {
  setUpOnce();
  overlay.visible = false;
  for (auto _ : state) benchmark::DoNotOptimize(hostedSwap(gameDc));
}

void swapVisible(benchmark::State& state) {
  setUpOnce();
  overlay.visible = true;
  for (auto _ : state) benchmark::DoNotOptimize(hostedSwap(gameDc));
  overlay.visible = false;
  state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

}  // namespace

BENCHMARK(swapDirect);
BENCHMARK(swapHidden);
BENCHMARK(swapVisible)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter);
  const double direct = medianNanoseconds(reporter, "swapDirect"), hidden = medianNanoseconds(reporter, "swapHidden");
  std::printf("hidden: %.1f ns per frame against %.1f ns for the real function alone\n", hidden, direct);
  reportFigure("hidden overlay: added per presented frame", hidden - direct, " ns", Goal::AtMost, 100);
  reportFigure("visible overlay: one frame of the three windows", medianNanoseconds(reporter, "swapVisible") / 1e6,
               " ms", Goal::AtMost, 2);
  return 0;
}
