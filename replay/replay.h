#pragma once
// The in-memory replay: an ordered list of presses and releases with the time step they were
// made under.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

enum class BotMode : int32_t {
  Disabled = 0,  // the bot only passes the game's calls on
  Record = 1,    // the player's presses and releases are appended to the current Replay
  Playback = 2,  // the bot presses and releases the buttons from the current Replay
};

// One press or release; 16 bytes, stored contiguously.
struct Input {
  int32_t frame;     // frame counter at which it happens (0 in a position replay until played)
  float xPosition;   // player one's x at which it happens; only position replay files fill it
  int32_t reserved;  // always 1; nothing reads it
  bool pressed;      // true for a press, false for a release
  bool playerFlag;   // the game's player selector, as the game passed it
};
static_assert(sizeof(Input) <= 16, "inputs must stay small: replays hold millions of them");

// The game's playerFlag is true for player one. Every other form of the same choice is mapped to
// and from it by these two: a player's index is 0 for player one and 1 for player two, which is
// also GDR's "2p" (true for player two) as a number, a click track's player, and a player's
// number (1 or 2) less one.
constexpr int playerIndex(bool playerFlag) { return playerFlag ? 0 : 1; }
constexpr bool playerFlagOf(int playerIndex) { return playerIndex == 0; }

// A float's bits and back, through memory. A float that a function returns comes back in an x87
// register on 32-bit x86, and loading a signalling NaN there quietens it: floats that must keep
// their bits travel as bits.
inline uint32_t bitsOfFloat(const float& value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}
inline void setFloatFromBits(float& value, uint32_t bits) { std::memcpy(&value, &bits, 4); }

// A zero-filled Input with reserved = 1 and the given values.
Input makeInput(int32_t frame, bool pressed, bool playerFlag, float xPosition = 0.0f);

struct Replay {
  std::vector<Input> inputs;   // in order of recording or of the file; never sorted
  float frameInterval = 0.0f;  // seconds per game frame
  std::string name;            // shown in the overlay; the base name of its file
  float speed = 0.0f;          // factor on frameInterval: the fixed step is speed * frameInterval
  bool positionMode = false;   // playback times inputs by xPosition instead of frame
  // The first framesInOrder inputs are known to be in frame order (found by truncateInputs, so
  // that a restart while recording cuts a long recording without reading all of it). Inputs
  // may be appended freely; whoever changes the frame of input i in place lowers it to i.
  size_t framesInOrder = 0;
};

// A Replay's step, the seconds one frame advances the game: speed × frame interval, multiplied
// in single precision (the builds' SSE2 arithmetic rounds each operation to its type). Inline:
// the fixed step runs every frame.
inline float replayStep(float speed, float frameInterval) { return speed * frameInterval; }
// A frame rate's step: 1 / framesPerSecond in single precision (infinite for the tiniest rates).
inline float rateStep(float framesPerSecond) { return 1.0f / framesPerSecond; }
// A number that can time a frame (a step, or a factor of one): positive and finite.
inline bool usableStep(float step) { return step > 0.0f && std::isfinite(step); }

// A number of a Replay's header that cannot time a frame: the frame interval, the speed, or the
// time step they make (two tiny factors give a step of 0), each when it is not a positive finite
// number; the first of them, or nothing when all three can. The bot refuses such a Replay.
struct ReplayTimingFault {
  const char* what;  // "frame interval", "speed" or "time step"
  float value;
};
std::optional<ReplayTimingFault> replayTimingFault(const Replay& replay);

// Called on a block of inputs just allocated, before anything is written to it: the OS seam's
// osAdviseFreshBlock (platform/os_memory.h), handed down by the layers that may call it.
using FreshBlockAdvice = void (*)(void* data, size_t size);

// Makes room for at least `count` inputs in one allocation (nothing when there is room already);
// the new room goes to `advise`, when given, before the inputs are moved into it.
void reserveInputs(Replay& replay, size_t count, FreshBlockAdvice advise);

// Removes every Input whose frame is at or after `frame` (signed comparison); the rest keep
// their order. Inputs in frame order cost the inputs appended since the last call plus a binary
// search; out of order, all of them.
void truncateInputs(Replay& replay, int32_t frame);
