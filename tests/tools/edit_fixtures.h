#pragma once
// Replays of every format for the edit and text tests: the bot's files as bytes, GDR files of
// another writer as text, and GDR files holding what only GDR holds, written by the GDR codecs.
#include <cstring>
#include <string>

#include "gdr/gdr_codecs.h"
#include "tool_fixture.h"

// A .qfr of 1/60 s, speed 1, with the inputs given as (frame, pressed, playerFlag) records.
struct Press {
  int32_t frame;
  bool pressed;
  bool playerFlag;
};
inline Bytes frameFile(const std::vector<Press>& inputs, float frameInterval = 1.0f / 60, float speed = 1.0f) {
  Bytes bytes = header(frameInterval, speed);
  for (const Press& input : inputs) record(bytes, input.frame, input.pressed ? '1' : '0', input.playerFlag ? '1' : '0');
  return bytes;
}

// The bytes writeGdr makes of `gdr` in `format`.
inline Bytes gdrBytes(const GdrReplay& gdr, GdrFormat format) {
  Bytes bytes;
  GdrWarnings warnings;
  writeGdr(gdr, format,
           {[](void* context, const char* data, size_t size) {
              static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), data, data + size);
            },
            &bytes},
           warnings);
  return bytes;
}

// Through memory: a double that a function returns comes back in an x87 register on 32-bit x86,
// which quietens a signalling NaN.
inline void setDoubleBits(double& value, uint64_t bits) { std::memcpy(&value, &bits, 8); }

// Another bot's GDR 1 replay: keys of its own at the top and in inputs (one named "x" in a
// replay timed by frames), buttons other than jump, a rate of 59.94, names outside ASCII and
// text with quotes, a newline and a control character.
inline const char* anotherWritersGdr =
    R"({"gameVersion": 2.2074, "author": "Zoë \"Ж\"\nline\u0001", "description": "#not a comment",
        "bot": {"name": "other", "version": "3.1"}, "level": {"id": 128, "name": "ラン 🎮"},
        "seed": -7, "coins": 3, "ldm": true, "platformer": true, "framerate": 59.94, "duration": 12.5,
        "future": {"list": [1, 2.5, "#", null], "deep": {"é": true}},
        "inputs": [{"frame": 3, "down": true, "swift": 1, "x": 2.5},
                   {"frame": 4, "btn": 2, "2p": true, "down": true},
                   {"frame": 8, "btn": 1, "2p": true, "down": true, "correction": {"frame": 1, "down": [true]}},
                   {"frame": 9, "btn": 1, "2p": false, "down": false},
                   {"frame": 12, "btn": 2, "2p": true, "down": false}]})";

// A GDR 2 replay with what only GDR 2 holds: another writer's extension block and input tag,
// a block of bytes in some inputs (a NUL, a newline, a #, a quote), deaths, and inputs of the
// left and right buttons of a platformer level.
inline GdrReplay gdr2OfAnotherWriter() {
  GdrReplay gdr;
  gdr.info.botName = "other";
  gdr.info.botVersion = "4";
  gdr.info.frameRate = 240;
  gdr.info.gameVersion = 2.2074;
  gdr.info.duration = 1.5;
  gdr.info.seed = 1234567890123;
  gdr.info.levelId = 99;
  gdr.info.levelName = "Кириллица";
  gdr.info.platformer = true;
  gdr.info.extension = {0x00, 0x01, '#', '\n', 0xFF};
  gdr.info.inputTag = "other.tag";
  gdr.info.deaths = {5, 40, 41};
  setHeaderFromFrameRate(gdr.replay, 240);
  gdr.replay.inputs = {makeInput(0, true, true), makeInput(10, false, true), makeInput(10, true, false),
                       makeInput(30, false, false)};
  gdr.otherInputs = {{1, 5, 0.0f, 2, false, true}, {3, 20, 0.0f, 3, true, true}, {4, 35, 0.0f, 3, true, false}};
  gdr.inputExtras = {{0, std::string("\0\n#\"", 4)}, {3, "block"}};
  return gdr;
}

// A GDR 1 replay in MessagePack whose doubles are odd: a signalling NaN with a payload for the
// game version, negative zero for the duration.
inline GdrReplay gdr1WithOddDoubles() {
  GdrReplay gdr;
  gdr.info.botName = "odd";
  gdr.info.frameRate = 120;
  setDoubleBits(gdr.info.gameVersion, 0x7FF0000000000123u);
  setDoubleBits(gdr.info.duration, 0x8000000000000000u);
  setHeaderFromFrameRate(gdr.replay, 120);
  gdr.replay.inputs = {makeInput(1, true, true), makeInput(2, false, true)};
  return gdr;
}
