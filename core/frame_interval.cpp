#include "core/frame_interval.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "host/engine.h"

FrameIntervalState frameIntervalState;

namespace {

bool usableNumber(float value) { return value > 0.0f && std::isfinite(value); }

void consoleLine(const char* action, const char* what) {
  std::printf("%s: %s\n", action, what);
  std::fflush(stdout);
}

bool setAndRecord(double seconds, const char* action) {
  if (!engineSetFrameInterval(seconds)) {
    consoleLine(action, "unavailable: the engine's frame interval cannot be set");
    return false;
  }
  double director = 0.0;
  const bool known = engineGetAnimationInterval(director);
  frameIntervalState = {true, seconds, known ? std::bit_cast<uint64_t>(director) : 0};
  return true;
}

}  // namespace

float replayStep(float speed, float frameInterval) { return speed * frameInterval; }

float rateStep(float framesPerSecond) { return 1.0f / framesPerSecond; }

bool usableStep(float step) { return usableNumber(step); }

bool acceptReplayTiming(const Replay& replay, const char* action) {
  struct Number {
    const char* what;
    float value;
  };
  // The product is checked too: two tiny factors give a step of 0.
  const Number numbers[] = {{"frame interval", replay.frameInterval},
                            {"speed", replay.speed},
                            {"time step", replayStep(replay.speed, replay.frameInterval)}};
  for (const Number& number : numbers) {
    if (usableNumber(number.value)) continue;
    std::printf("%s: refused: the replay's %s is %g, not a positive finite number\n", action, number.what,
                static_cast<double>(number.value));
    std::fflush(stdout);
    return false;
  }
  return true;
}

bool applyFrameStep(float step, const char* action) {
  if (!usableStep(step)) {
    std::printf("%s: refused: the frame interval %g is not a positive finite number\n", action,
                static_cast<double>(step));
    std::fflush(stdout);
    return false;
  }
  return setAndRecord(static_cast<double>(step), action);
}

bool setFrameInterval(double seconds, const char* action) { return setAndRecord(seconds, action); }

double frameInterval() {
  double director = 0.0;
  const bool known = engineGetAnimationInterval(director);
  FrameIntervalState& state = frameIntervalState;
  if (state.botSet && (!known || std::bit_cast<uint64_t>(director) == state.directorBits)) return state.seconds;
  state.botSet = false;  // the game has set its own since
  return known ? director : 0.0;
}
