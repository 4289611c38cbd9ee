#pragma once
// The level's objects, complete: the portable level that the native test host and the stand-in
// game both run. The bot itself only forward-declares these types (host/host_objects.h) and
// reads the fields it uses by offset, so every such field sits at the game's own offset here,
// checked below. Padding stands for the game's fields the level does not model.
#include <cstddef>
#include <cstdint>

#include "host/host_objects.h"

// One player. Its whole dynamic state is x, y and the five snapshot fields; `holding` is the
// state of its button, which only presses, releases and interruptions change.
struct Player {
  unsigned char gameData0[0x20];
  float rotation;  // 0x20 snapshotFloat1: degrees; turns in the air, snaps to 90 on ground; 0
  float gravity;   // 0x24 snapshotFloat2: +1 falls to the floor, -1 to the ceiling
  unsigned char gameData1[0x35C - 0x28];
  float speedFactor;  // 0x35C snapshotFloat3: factor on the horizontal speed; 1
  unsigned char gameData2[0x628 - 0x360];
  double verticalSpeed;  // 0x628 snapshotDouble: units per second, up positive; 0
  unsigned char gameData3[0x644 - 0x630];
  float airTime;  // 0x644 snapshotFloat4: seconds since it left the ground; 0 = may jump
  unsigned char gameData4[0x67C - 0x648];
  float xPosition;       // 0x67C horizontal position; 0 at the start
  float yPosition;       // 0x680 vertical position, 0 (floor) to levelCeiling
  bool holding;          // 0x684 its button is down
  int32_t deathEffects;  // 0x688 how often the death effect was played for it
};

// A practice checkpoint of the level's own: only the positions, as the game keeps them.
struct LevelCheckpoint {
  float x[2];  // player one, player two
  float y[2];
};

// A zone that changes a player's motion when its x is crossed.
enum class ZoneKind : int32_t {
  FlipGravity = 0,  // gravity := -gravity
  Speed = 1,        // speedFactor := value
};

struct LevelZone {
  float x;        // crossed when a step moves a player from below x to x or beyond
  ZoneKind kind;  // what it does
  float value;    // the new speed factor of a Speed zone
};

// A spike: kills a player whose x lies in [start, end] and who is within `height` of the
// surface the spike stands on.
struct LevelSpike {
  float start;
  float end;
  float height;
  bool onCeiling;  // stands on the ceiling (kills a player near levelCeiling) instead of the floor
};

constexpr int maxLevelZones = 8;
constexpr int maxLevelSpikes = 16;

// The description of a level: its name (the game's string at the game's offsets) and layout.
struct LevelInfo {
  unsigned char gameData0[0xF8];
  uint32_t nameAllocator;  // 0xF8 levelName: the string's allocator word; unused
  char nameChars[16];      // 0xFC characters inline while capacity < 16, else a char*
  uint32_t nameLength;     // 0x10C
  uint32_t nameCapacity;   // 0x110 15 while inline
  float length;            // x at which player one completes the level
  int32_t zoneCount;       // used entries of zones
  LevelZone zones[maxLevelZones];
  int32_t spikeCount;  // used entries of spikes
  LevelSpike spikes[maxLevelSpikes];
};

// The running level. The level state lives here; the bot reads only the two player pointers.
struct LevelLayer {
  unsigned char gameData0[0x224];
  Player* playerOne;             // 0x224
  Player* playerTwo;             // 0x228
  LevelInfo* level;              // the level being played; none before openLevel, after leaveLevel
  int32_t attempt;               // 1 at openLevel, +1 per restart
  int32_t frameInAttempt;        // stepFrame calls since the attempt began
  float lastStep;                // the step of the last stepFrame
  int32_t musicTrack;            // the track this attempt plays (levelCalls.practiceMusicTrack)
  bool practice;                 // practice mode
  bool dead;                     // a player has died; the restart is pending
  bool completed;                // the end was reached; steps do nothing more
  float deathTimer;              // seconds of steps since the death
  LevelCheckpoint* checkpoints;  // the level's own practice checkpoints, newest last
  int32_t checkpointCount;
  int32_t checkpointCapacity;
};

static_assert(offsetof(LevelLayer, playerOne) == hostfield::playerOne);
static_assert(offsetof(LevelLayer, playerTwo) == hostfield::playerTwo);
static_assert(offsetof(Player, xPosition) == hostfield::xPosition);
static_assert(offsetof(Player, verticalSpeed) == hostfield::snapshotDouble);
static_assert(offsetof(Player, rotation) == hostfield::snapshotFloat1);
static_assert(offsetof(Player, gravity) == hostfield::snapshotFloat2);
static_assert(offsetof(Player, speedFactor) == hostfield::snapshotFloat3);
static_assert(offsetof(Player, airTime) == hostfield::snapshotFloat4);
static_assert(offsetof(LevelInfo, nameChars) == hostfield::levelNameChars);
static_assert(offsetof(LevelInfo, nameLength) == hostfield::levelNameLength);
static_assert(offsetof(LevelInfo, nameCapacity) == hostfield::levelNameCapacity);

// Fills the level's name: up to 15 characters inline, longer ones in memory the LevelInfo owns
// (freed by the next setLevelName or by releaseLevelName).
void setLevelName(LevelInfo* level, const char* name);
void releaseLevelName(LevelInfo* level);

// Joins the two players to a layer; the host owns all three objects.
void attachPlayers(LevelLayer* layer, Player* one, Player* two);
// Frees the layer's checkpoint list.
void releaseLevelLayer(LevelLayer* layer);

// The built-in test level: spikes for both players, a gravity flip and two speed zones.
void setStandardLayout(LevelInfo* level);
