#pragma once
// The shared GDR replay object and the bot's Replay, both ways.
//
// Keys written: author, description, duration (s), version (1.0), framerate, bot {name,
// version}, level {name}, inputs [{frame, btn, 2p, down}] and "dava", an object of this tool's
// own that other readers ignore. Keys read: framerate (240 when missing), inputs, dava and
// level.name; every other key is tolerated and left alone.
//
// Players: the game's playerFlag is true for player one, so "2p" = !playerFlag.
// Buttons: the bot has one button, jump ("btn" 1); inputs of other buttons are skipped on reading.
// Frame rate: framerate = 1 / (speed * frameInterval) in single precision; back, frameInterval =
// 1 / framerate and speed = 1. The exact header floats of a .qfr or .dava file are kept as their
// raw bits in dava {format, frameInterval, speed} and win on reading while framerate still
// agrees with them, so .qfr -> GDR -> .qfr is byte-identical.
// Positions: a position replay (.dava) keeps each input's x position in an extra key "x" of the
// input (or "xBits", its raw bits, when it is not a finite number), with dava.format "dava"; its
// "frame" is 0, as in the bot until such a replay is played.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "replay/replay.h"
#include "tools/replay_format.h"

using GdrJson = nlohmann::ordered_json;  // keeps the keys in the order they were written or read

constexpr float gdrDefaultFrameRate = 240.0f;

// The replay frame rate 1 / (speed * frameInterval), in single precision as the bot steps.
float frameRateOf(const Replay& replay);

// The GDR object of a Replay; `replay.name` becomes level.name.
GdrJson gdrFromReplay(const Replay& replay);

struct GdrReplay {
  Replay replay;                 // header and inputs; positionMode when the object holds positions
  GdrJson metadata;              // the object without its "inputs": level, author, dava, unknown keys
  bool exactHeader = false;      // the header floats came from the raw bits under "dava"
  size_t otherButtonInputs = 0;  // inputs of buttons other than jump, skipped
};

// The Replay in the bytes of a .gdr.json or .gdr file, read in one pass without building the
// input list as JSON values (a replay holds millions). Throws std::runtime_error with a one-line
// reason for bytes that are not JSON or MessagePack, and for an object that is not a GDR replay
// (no input list, an input without frame or down, values of the wrong type).
GdrReplay readGdr(const std::vector<uint8_t>& bytes, ReplayFormat format);

// The whole GDR object in the bytes, unknown keys included, for GDR to GDR conversion; throws
// as readGdr does for bytes that are not JSON or MessagePack, or not an object.
GdrJson parseGdr(const std::vector<uint8_t>& bytes, ReplayFormat format);

// The bytes of a .gdr.json (indented) or .gdr file.
std::string encodeGdr(const GdrJson& gdr, ReplayFormat format);
