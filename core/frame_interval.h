#pragma once
// The game's frame interval as the bot reads and sets it, and the single-precision steps that
// become it.
//
// The bot sets the interval on the application, which paces the game's main loop; the
// director's stored interval, the only one the engine lets anyone read, stays what the game
// itself last set. So the bot keeps a record of the interval it set together with the
// director's interval at that moment, bit for bit: while the director's interval is unchanged
// the game runs at the bot's; once the game sets its own through the director (which hands it
// to the application as well), the director's is current again and the record is dropped.
#include <cstdint>

#include "replay/replay.h"

struct FrameIntervalState {
  bool botSet = false;        // the bot's interval stands
  double seconds = 0.0;       // the interval the bot set
  uint64_t directorBits = 0;  // the director's interval when it did
};

extern FrameIntervalState frameIntervalState;

// The steps themselves come from replayStep and rateStep, and the test of a step from usableStep
// (replay/replay.h).

// True when the Replay's header can time a frame (replayTimingFault finds nothing); otherwise
// says why `action` refuses the Replay, on the console and the status line.
bool acceptReplayTiming(const Replay& replay, const char* action);

// The one way a step becomes the engine's interval: the float widened to double and set as the
// interval of the game's main loop. A step that is not usable is not handed over; either
// failure, or an engine that cannot set the interval, prints one console line naming `action`.
bool applyFrameStep(float step, const char* action);
// Sets an interval taken earlier from frameInterval() (the interval to restore).
bool setFrameInterval(double seconds, const char* action);
// The interval the game runs at, in seconds per frame; 0 when the engine cannot tell.
double frameInterval();
