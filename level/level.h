#pragma once
// The level's own functions: what the game's hook points do in the native test host and in the
// stand-in game. Each has exactly the type of the game function it stands for
// (host/game_functions.h), so the bot's trampolines can reach it.
//
// Level rules: both players move right by speed * speedFactor * step while the attempt is
// alive; a held button on the ground jumps; spikes kill. On a death the level calls
// deathEffect, then interruptButtons, and after respawnDelay() seconds of steps restartAttempt.
// A restart in practice mode resumes at the level's newest own checkpoint, putting back only
// x and y; the snapshot fields start over as at the level's start. Reaching the end calls
// finishLevel once.
#include "host/game_functions.h"
#include "level/level_objects.h"
#include "platform/calling.h"

constexpr float levelSpeed = 300.0f;            // units per second at speedFactor 1
constexpr double jumpSpeed = 600.0;             // vertical speed a jump gives, units per second
constexpr double gravityAcceleration = 2400.0;  // units per second squared
constexpr float levelCeiling = 300.0f;          // y of the ceiling; the floor is at 0
constexpr float rotationSpeed = 360.0f;         // degrees per second in the air
constexpr float defaultRespawnDelay = 1.0f;     // seconds between death and restart
constexpr int levelMusicTrack = 0;              // the level's own song
constexpr int practiceMusicTrack = 1;           // the practice song

int DAVA_THISCALL levelOpenLevel(LevelLayer* layer, LevelInfo* level);
int DAVA_THISCALL levelPressButton(LevelLayer* layer, int button, bool playerFlag);
int DAVA_THISCALL levelLiftButton(LevelLayer* layer, int button, bool playerFlag);
int DAVA_THISCALL levelStopLevel(void* object);
void DAVA_THISCALL levelStepFrame(LevelLayer* layer, float step);
int DAVA_THISCALL levelFinishLevel(LevelLayer* layer);
int DAVA_THISCALL levelSetPracticeMode(void* layer, bool on);
int DAVA_THISCALL levelPlaceCheckpoint(LevelLayer* layer);
int DAVA_THISCALL levelDropCheckpoint(LevelLayer* layer);
int DAVA_THISCALL levelLeaveLevel(LevelLayer* layer);
int DAVA_THISCALL levelInterruptButtons(void* layer, int value);
int DAVA_THISCALL levelRestartAttempt(LevelLayer* layer);
int DAVA_THISCALL levelDeathEffect(void* player);

// How the level calls its own hookable functions from inside, so that hooks on them see those
// calls, and two decisions that the game makes in code the bot patches.
struct LevelCalls {
  LayerFn restartAttempt;                    // levelRestartAttempt
  InterruptFn interruptButtons;              // levelInterruptButtons
  DeathEffectFn deathEffect;                 // levelDeathEffect
  LayerFn finishLevel;                       // levelFinishLevel
  float (*respawnDelay)();                   // defaultRespawnDelay
  int (*practiceMusicTrack)(bool practice);  // practice ? practiceMusicTrack : levelMusicTrack
};

extern LevelCalls levelCalls;

// Puts levelCalls back to the level's own functions and decisions.
void resetLevelCalls();
