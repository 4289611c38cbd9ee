// The replay engine's cost per frame and per restart.
//   Per frame: the bot's scheduler step and level step (onSchedulerUpdate, which reaches
//   onStepFrame through the engine's update) in Record and in Playback with no input due,
//   against the engine's update calling the level's step directly. Goal: the bot adds at most
//   100 ns to a frame (a frame at 240 fps lasts 4.2 ms); the ratios are printed too.
//   Per restart while recording: onRestartAttempt at a practice checkpoint near the end of a
//   recording of 10^3 to 10^6 inputs in frame order (the cut and the two state inputs). Goal:
//   a restart at 10^6 inputs costs about what it costs at 10^3 (at most 2x).
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "bench/median_reporter.h"
#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/handlers.h"
#include "host/engine_native.h"
#include "host/game_functions.h"
#include "level/level.h"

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
void DAVA_THISCALL hookedUpdate(void* scheduler, float step) { onStepFrame(static_cast<LevelLayer*>(scheduler), step); }

void setUpBot(BotMode mode, Level& level) {
  bot = BotState{};
  nativeEngine = NativeEngine{};
  gameStepFrame.real = levelStepFrame;
  gameSchedulerUpdate.real = hookedUpdate;
  gameRestartAttempt.real = levelRestartAttempt;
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

BENCHMARK(BM_GameStepDirect);
BENCHMARK(BM_BotFrameRecord);
BENCHMARK(BM_BotFramePlayback);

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
BENCHMARK(BM_RestartWhileRecording)->RangeMultiplier(10)->Range(1000, 1000000);

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter);
  const double direct = medianNanoseconds(reporter, "BM_GameStepDirect");
  for (const char* name : {"BM_BotFrameRecord", "BM_BotFramePlayback"}) {
    const double bot = medianNanoseconds(reporter, name);
    std::printf("%s: %.1f ns per frame, %.2f x the game's step alone (%.1f ns)\n", name, bot, bot / direct, direct);
    reportFigure((std::string(name) + ": added per frame").c_str(), bot - direct, " ns", Goal::AtMost, 100);
  }
  reportFigure("BM_RestartWhileRecording: at 10^6 inputs / at 10^3",
               medianNanoseconds(reporter, "BM_RestartWhileRecording/1000000") /
                   medianNanoseconds(reporter, "BM_RestartWhileRecording/1000"),
               "x", Goal::AtMost, 2);
  return 0;
}
