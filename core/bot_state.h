#pragma once
// The bot's one process-wide state. Every field is touched only on the game's main thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/host_objects.h"
#include "replay/replay.h"

// Copies of the Player fields a practice checkpoint puts back, bit for bit.
struct PlayerSnapshot {
  double snapshotDouble;  // Player 0x628
  float snapshotFloat1;   // Player 0x20
  float snapshotFloat2;   // Player 0x24
  float snapshotFloat3;   // Player 0x35C
  float snapshotFloat4;   // Player 0x644
};

struct CheckPoint {
  PlayerSnapshot first;   // the level's playerOne
  PlayerSnapshot second;  // the level's playerTwo
  int32_t frame;          // the frame counter when the checkpoint was made
};

struct BotState {
  BotMode mode = BotMode::Disabled;       // what the hooks do
  std::unique_ptr<Replay> currentReplay;  // recorded into, played, shown and saved; may be absent
  bool levelActive = false;               // a level is running
  LevelLayer* currentLayer = nullptr;     // the running level's layer
  LevelInfo* currentLevel = nullptr;      // the level handed to the last level entry
  Player* playerOne = nullptr;            // currentLayer's playerOne as of the last step or restart
  float previousX = 0.0f;                 // player one's x after the previous frame step
  int32_t frameCounter = 0;               // frames of the attempt in which player one moved
  uint32_t nextInput = 0;                 // index of the next Input to play
  bool held[2] = {false, false};          // the bot's view of each player's button, by playerFlag
  bool practiceMode = false;              // as last reported by setPracticeMode
  double intervalToRestore = 0.0;         // animation interval to put back when a level ends
  std::vector<CheckPoint> checkpoints;    // one per practice checkpoint, newest last
  bool inaccuratePlayback = false;        // "Make playback inaccurate but less laggy"
  bool ignoreUserInput = true;            // "Ignore user input on playback"
  bool frameAdvance = false;              // "Frame Advance": stepFrame runs only on request
  bool stepRequested = false;             // one step requested with the step key, not yet used
};

extern BotState bot;

// Playback's two clocks: an Input's time and the present time, by x position in position mode
// and by frame otherwise.
float replayTime(const Input& input);
float currentTime();

// Appends a press or release at the present frame to the current Replay, if there is one.
void recordInput(bool pressed, bool playerFlag);

// A new empty Replay for the current level: the engine's animation interval narrowed to float,
// the given speed, the level's name (empty before any level entry), not in position mode.
std::unique_ptr<Replay> makeLevelReplay(float speed);
