#pragma once
// One row per frame of what the level did: the native tests and the stand-in game's trace file
// write the same rows, so traces compare bit for bit.
#include <cstdint>
#include <string>

#include "level/level_objects.h"

struct LevelTracePlayer {
  float x;
  float y;
  double verticalSpeed;  // snapshotDouble
  float rotation;        // snapshotFloat1
  float gravity;         // snapshotFloat2
  float speedFactor;     // snapshotFloat3
  float airTime;         // snapshotFloat4
  bool holding;          // its button is down
};

struct LevelTraceRow {
  int32_t attempt;              // the layer's attempt number
  int32_t frame;                // frame index in the attempt
  LevelTracePlayer players[2];  // player one, player two
  bool alive;                   // no player has died in this attempt
  int32_t musicTrack;           // the track the attempt plays
  float step;                   // the step the last stepFrame was given
};

// The layer's state now.
LevelTraceRow levelTraceRow(const LevelLayer* layer);

// The row as one text line (no line end): every float as its bit pattern in hex, so that two
// rows compare equal exactly when their values are bit-identical.
//   "attempt frame | x y vy rot grav speed air held | x y vy ... held | alive music step"
std::string formatLevelTraceRow(const LevelTraceRow& row);

// Only the part a replay must reproduce: both players and the step (no attempt, frame index,
// alive flag or music, which differ between a practice recording and its playback).
std::string formatLevelTraceMotion(const LevelTraceRow& row);
