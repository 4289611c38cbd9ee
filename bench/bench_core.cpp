// The replay engine's cost per frame and per restart.
//   Per frame: the bot's scheduler step and level step (onSchedulerUpdate, which reaches
//   onStepFrame through the engine's update) in Record and in Playback with no input due,
//   against the engine's update calling the level's step directly. Prints the ratios.
//   Per restart while recording: onRestartAttempt at a practice checkpoint near the end of a
//   recording of 10^3 to 10^6 inputs (the cut and the two state inputs).
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "core/bot_state.h"
#include "core/handlers.h"
#include "host/engine_native.h"
#include "host/game_functions.h"
#include "level/level.h"
#include "core/fixed_step.h"
#include "bench/median_reporter.h"

namespace {

struct Level {
  LevelLayer layer{};
  Player one{};
  Player two{};
  LevelInfo info{};
  Level() {
    attachPlayers(&layer, &one, &two);
    info.length = 3.0e38f;  // no end, no spikes, no zones: every frame is a plain move
    levelOpenLevel(&layer, &info);
  }
  ~Level() { releaseLevelLayer(&layer); }
};

// The engine's scheduler update runs the level's update: directly, or through the bot's hook.
void DAVA_THISCALL directUpdate(void* scheduler, float step) {
  levelStepFrame(static_cast<LevelLayer*>(scheduler), step);
}
void DAVA_THISCALL hookedUpdate(void* scheduler, float step) {
  onStepFrame(static_cast<LevelLayer*>(scheduler), step);
}

void setUpBot(BotMode mode, Level& level) {
  bot = BotState{};
  nativeEngine = NativeEngine{};
  realStepFrame = levelStepFrame;
  realSchedulerUpdate = hookedUpdate;
  realRestartAttempt = levelRestartAttempt;
  bot.currentReplay = makeLevelReplay(1.0f);
  bot.mode = mode;
  bot.levelActive = true;
  bot.currentLayer = &level.layer;
  // Playback: one input that is never due, so every frame looks at it and plays nothing.
  if (mode == BotMode::Playback) bot.currentReplay->inputs.push_back(makeInput(INT_MAX, true, true));
}

void BM_GameStepDirect(benchmark::State& state) {
  Level level;
  volatile SchedulerUpdateFn update = directUpdate;
  for (auto _ : state) update(&level.layer, 1.0f / 60.0f);
  benchmark::DoNotOptimize(level.one.xPosition);
}

void botFrames(benchmark::State& state, BotMode mode) {
  Level level;
  setUpBot(mode, level);
  volatile SchedulerUpdateFn update = onSchedulerUpdate;
  for (auto _ : state) update(&level.layer, 1.0f / 60.0f);
  benchmark::DoNotOptimize(bot.frameCounter);
  if (bot.currentReplay->inputs.size() > 1) state.SkipWithError("a frame step appended an input");
}

void BM_BotFrameRecord(benchmark::State& state) { botFrames(state, BotMode::Record); }
void BM_BotFramePlayback(benchmark::State& state) { botFrames(state, BotMode::Playback); }

BENCHMARK(BM_GameStepDirect)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_BotFrameRecord)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_BotFramePlayback)->Repetitions(7)->ReportAggregatesOnly(true);

// A recording of n inputs at frames 0 to n/2 (a press and a release per frame), restarted at a
// checkpoint 8 frames before its end. The first restart cuts the last 16 inputs; every later one
// cuts the 2 state inputs of the one before and appends 2 new ones, so the length stays put.
void BM_RestartWhileRecording(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  Level level;
  setUpBot(BotMode::Record, level);
  bot.practiceMode = true;
  level.layer.practice = true;
  auto& inputs = bot.currentReplay->inputs;
  inputs.reserve(count + 2);
  for (int32_t i = 0; i < count; ++i) inputs.push_back(makeInput(i / 2, i % 2 == 0, true));
  bot.checkpoints.push_back({{}, {}, count / 2 - 8});
  volatile LayerFn restart = onRestartAttempt;
  for (auto _ : state) restart(&level.layer);
  state.SetComplexityN(count);
  state.counters["inputs"] = static_cast<double>(inputs.size());
}
BENCHMARK(BM_RestartWhileRecording)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double direct = reporter.nanoseconds["BM_GameStepDirect"];
  if (direct > 0.0) {
    for (const char* name : {"BM_BotFrameRecord", "BM_BotFramePlayback"}) {
      const double bot = reporter.nanoseconds[name];
      std::printf("%s: %.1f ns per frame, %.2f x the game's step alone (%.1f ns added)\n", name, bot,
                  bot / direct, bot - direct);
    }
  }
  benchmark::Shutdown();
  return 0;
}
