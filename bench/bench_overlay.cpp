// The overlay host's cost per presented frame. Hidden: overlaySwapBuffers adds a flag test, the
// input gating and the call to the real wglSwapBuffers, measured against calling that function
// directly (goal: at most 100 ns added). Visible: building and rendering one frame of the three
// windows, headless (goal: at most 2 ms, an eighth of a frame at 60 fps). The Inputs window: what
// it adds to a visible frame with a replay of 10^5 inputs, scrolled to the middle while a level
// runs, against the same frame with it hidden (goal: at most 0.2 ms; only the rows in view are
// built).
#include <benchmark/benchmark.h>

#include <cstdio>

#include <memory>

#include "bench/median_reporter.h"
#include "core/bot_state.h"
#include "imgui.h"
#include "overlay/inputs_window.h"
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

constexpr size_t listedInputs = 100000;

// A replay of 10^5 inputs (a press and a release of player one every 6 frames) and a level
// running at the frame of the middle one.
void useLongReplay() {
  if (bot.currentReplay && bot.currentReplay->inputs.size() == listedInputs) return;
  bot.currentReplay = std::make_unique<Replay>();
  bot.currentReplay->name = "long run";
  bot.currentReplay->frameInterval = 1.0f / 240.0f;
  bot.currentReplay->speed = 1.0f;
  for (size_t i = 0; i < listedInputs; ++i)
    bot.currentReplay->inputs.push_back(makeInput(static_cast<int32_t>(i * 3), i % 2 == 0, true));
  bot.levelActive = true;
  bot.frameCounter = static_cast<int32_t>(listedInputs / 2 * 3);
}

void swapVisibleLongReplay(benchmark::State& state) {
  setUpOnce();
  useLongReplay();
  overlay.visible = true;
  inputsWindow.open = false;
  for (auto _ : state) benchmark::DoNotOptimize(hostedSwap(gameDc));
  overlay.visible = false;
}

void swapVisibleInputsWindow(benchmark::State& state) {
  setUpOnce();
  useLongReplay();
  overlay.visible = true;
  inputsWindow.open = true;
  inputsWindow.scrollTo = static_cast<long>(listedInputs / 2);
  hostedSwap(gameDc);  // the first frame scrolls
  for (auto _ : state) benchmark::DoNotOptimize(hostedSwap(gameDc));
  inputsWindow.open = false;
  overlay.visible = false;
  state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

}  // namespace

BENCHMARK(swapDirect);
BENCHMARK(swapHidden);
BENCHMARK(swapVisible)->Unit(benchmark::kMicrosecond);
BENCHMARK(swapVisibleLongReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(swapVisibleInputsWindow)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter);
  const double direct = medianNanoseconds(reporter, "swapDirect"), hidden = medianNanoseconds(reporter, "swapHidden");
  std::printf("hidden: %.1f ns per frame against %.1f ns for the real function alone\n", hidden, direct);
  reportFigure("hidden overlay: added per presented frame", hidden - direct, " ns", Goal::AtMost, 100);
  reportFigure("visible overlay: one frame of the three windows", medianNanoseconds(reporter, "swapVisible") / 1e6,
               " ms", Goal::AtMost, 2);
  const double hidden10e5 = medianNanoseconds(reporter, "swapVisibleLongReplay");
  const double shown10e5 = medianNanoseconds(reporter, "swapVisibleInputsWindow");
  std::printf("a visible frame with a replay of 10^5 inputs: %.1f us, with the Inputs window shown: %.1f us\n",
              hidden10e5 / 1e3, shown10e5 / 1e3);
  reportFigure("Inputs window on 10^5 inputs: added per visible frame", (shown10e5 - hidden10e5) / 1e6, " ms",
               Goal::AtMost, 0.2);
  return 0;
}
