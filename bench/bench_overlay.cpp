// The overlay host's cost per presented frame. Hidden: overlaySwapBuffers adds a flag test, the
// input gating and the call to the real wglSwapBuffers, measured against calling that function
// directly. Visible: building and rendering one frame of the three windows, headless.
#include <benchmark/benchmark.h>

#include "platform/calling.h"
#include "imgui.h"
#include "overlay/overlay_host.h"
#include "overlay/overlay_state.h"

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

BENCHMARK_MAIN();
