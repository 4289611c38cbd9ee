#pragma once
// The stand-in game's trace: one line per frame of a running level, and a line per event.
//   row <level trace row> | <music pitch> <effects pitch> | <game clock> <wall clock>
//   event <text>    enter, leave, finish, death effect, key, touch, ... (written before the row
//                   of the frame in which it happened)
//   event music start FILE from MS ms at frame K, music move to MS ms at frame K, music stop at
//                   frame K: what the audio library played (its own record), K the frames drawn
//                   in the level before it (the level's drawn frame K is the first that hears it)
//   event song volume V   the volume of the level song's channel, whenever it changes
// The level trace row (level/level_trace.h) carries every float as its bit pattern, so two rows
// compare equal exactly when the level's state is bit-identical. The game clock is the engine's
// QueryPerformanceCounter time, which the bot's speedhack scales; the wall clock is the system
// time, which it does not.
#include <cstdio>
#include <string>

#include "level/level_objects.h"

struct TraceFile {
  std::FILE* file = nullptr;  // none: tracing is off
};

bool openTrace(TraceFile& trace, const char* path);
void closeTrace(TraceFile& trace);
void traceRow(TraceFile& trace, const LevelLayer* layer, float musicPitch, float effectsPitch, double gameClock,
              double wallClock);
void traceEvent(TraceFile& trace, const std::string& text);
