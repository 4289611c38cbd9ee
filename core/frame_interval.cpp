/*
 * Both setters, one taking a checked float step and one a plain double, end in the same helper,
 * which replaces the shared record only after the engine has accepted the interval. Reading
 * compares the director's present interval with the recorded bits to decide whose interval to
 * report, and it may drop the record on the way, so it is more than a query.
 */
#include "core/frame_interval.h"

#include <bit>
#include <optional>

#include "core/status_line.h"
#include "host/engine.h"

FrameIntervalState frameIntervalState;

namespace {

bool setAndRecord(double seconds, const char* action) {
  if (!engineSetFrameInterval(seconds)) {
    sayFailed("%s: unavailable: the engine's frame interval cannot be set", action);
    return false;
  }
  double director = 0.0;
  const bool known = engineGetAnimationInterval(director);
  // An unreadable director is stored as 0, so a later successful read of other bits drops the
  // record.
  frameIntervalState = {true, seconds, known ? std::bit_cast<uint64_t>(director) : 0};
  return true;
}

}  // namespace

bool acceptReplayTiming(const Replay& replay, const char* action) {
  const std::optional<ReplayTimingFault> fault = replayTimingFault(replay);
  if (!fault) return true;
  sayFailed("%s: refused: the replay's %s is %g, not a positive finite number", action, fault->what,
            static_cast<double>(fault->value));
  return false;
}

bool applyFrameStep(float step, const char* action) {
  if (!usableStep(step)) {
    sayFailed("%s: refused: the frame interval %g is not a positive finite number", action, static_cast<double>(step));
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
