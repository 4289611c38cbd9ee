// The cost the bot adds to the game's ChannelControl::setVolume, which keeps every channel's
// volume for the render's muting (time/render_mute.h): the bot's replacement, called as the hook
// calls it, against the library's function alone. With the 2 channels a level plays (music and
// effects), and with the 256 channels the bot keeps at most, the game setting them in turn, so
// that each call finds its channel the furthest from where it looks first. The goal: at most
// 1 µs added per call at 256 channels (a frame of a 240 fps level is 4 ms; the game sets a few
// volumes per frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/median_reporter.h"
#include "time/audio_speed.h"
#include "time/render_mute.h"

namespace {

int DAVA_STDCALL librarySetVolume(void* channel, float volume) {
  benchmark::DoNotOptimize(channel);
  benchmark::DoNotOptimize(volume);
  return 0;
}
ChannelFloatFn volatile setVolume = librarySetVolume;

std::vector<int> channels(256);

void run(benchmark::State& state, bool hooked) {
  const auto count = static_cast<size_t>(state.range(0));
  renderMute = RenderMuteState{};
  audioSpeed.realSetVolume = librarySetVolume;
  audioSpeed.audioPitch = 1.0f;
  const ChannelFloatFn call = hooked ? pitchingSetVolume : setVolume;
  for (size_t i = 0; i < count; ++i) call(&channels[i], 0.5f);  // every channel known
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(&channels[next], 0.5f));
    if (++next == count) next = 0;
  }
}

void BM_SetVolumeLibrary(benchmark::State& state) { run(state, false); }
void BM_SetVolumeHooked(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_SetVolumeLibrary)->Arg(2)->Arg(256);
BENCHMARK(BM_SetVolumeHooked)->Arg(2)->Arg(256);

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter);
  for (const char* count : {"2", "256"}) {
    const double added = medianNanoseconds(reporter, std::string("BM_SetVolumeHooked/") + count) -
                         medianNanoseconds(reporter, std::string("BM_SetVolumeLibrary/") + count);
    const std::string figure = std::string("setVolume with ") + count + " channels known: added by the bot";
    reportFigure(figure.c_str(), added, " ns", Goal::AtMost, 1000);
  }
  return 0;
}
