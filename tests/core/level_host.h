#pragma once
// The native test host: a stand-in for the game that owns the level objects, routes the game's
// functions through the bot's handlers the way the hooks do, and drives the level in the game's
// order (level entry; per frame one scheduler step whose engine update runs one level step;
// presses, releases, checkpoints, restarts between frames).
//
// While it runs it keeps the path the bot's replay must reproduce: for each value of the bot's
// frame counter, the level's motion row after the step that reached it. A restart cuts the path
// back to the frame the attempt resumes at, as it cuts the recording.
#include <map>
#include <string>

#include "level/level.h"
#include "level/level_trace.h"

struct LevelHost {
  LevelLayer layer{};
  Player one{};
  Player two{};
  LevelInfo info{};
  std::map<int, std::string> path;    // frame counter -> formatLevelTraceMotion after that frame
  int finishes = 0;                   // finishLevel calls that reached the game
  float measuredStep = 1.0f / 60.0f;  // the engine's measured step, before the bot's fixed step
};

extern LevelHost host;

// Resets the bot, the engine double and the level, and points the game's functions and the
// level's inner calls at the bot's handlers and the level.
void resetHost(const char* levelName = "Test Level");
void releaseHost();

// The user's and the game's actions between frames.
void enterLevel();
void leaveLevel();
void press(bool playerFlag);
void release(bool playerFlag);
void placeCheckpoint();
void dropCheckpoint();
void restart();
void setPractice(bool on);

// One engine frame: the scheduler step (hooked) whose update runs the level step (hooked).
void runFrame();

// Whether a player's button should be down to pass the next spike in its way (lead: how far
// ahead it looks).
bool autopilotWants(bool playerFlag, float lead = 60.0f);
// Presses or releases to match the autopilot's wish.
void followAutopilot(bool playerFlag, float lead = 60.0f);
