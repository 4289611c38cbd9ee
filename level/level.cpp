/*
 * Runs a small two-player level: an attempt starts at x 0 or at the newest checkpoint, and each
 * live step moves both players, tests them for spikes, then looks for the end. The attempt's state
 * lives in the LevelLayer and its players; nothing moves until levelOpenLevel has given the layer
 * a level and both player pointers are set. Death, respawn, finish and the choice of music go
 * through levelCalls, so a function put there runs in place of the level's own.
 */
#include "level/level.h"

#include <cmath>

namespace {

float ownRespawnDelay() { return defaultRespawnDelay; }
int ownPracticeMusicTrack(bool practice) { return practice ? practiceMusicTrack : levelMusicTrack; }

// Where and how each player starts: player one on the floor, player two on the ceiling.
void resetPlayer(Player* player, float x, float y, bool isPlayerOne) {
  if (!player) return;
  player->xPosition = x;
  player->yPosition = y;
  // holding is not reset here, so a button still down when an attempt starts counts as held from
  // its first step.
  player->verticalSpeed = 0.0;
  player->rotation = 0.0f;
  player->gravity = isPlayerOne ? 1.0f : -1.0f;
  player->speedFactor = 1.0f;
  player->airTime = 0.0f;
}

// A new attempt: from the newest own checkpoint in practice mode, else from the start. Only x
// and y come from the checkpoint; everything else starts over.
void startAttempt(LevelLayer* layer) {
  layer->frameInAttempt = 0;
  layer->dead = false;
  layer->completed = false;
  layer->deathTimer = 0.0f;
  if (layer->practice && layer->checkpointCount > 0) {
    const LevelCheckpoint& newest = layer->checkpoints[layer->checkpointCount - 1];
    resetPlayer(layer->playerOne, newest.x[0], newest.y[0], true);
    resetPlayer(layer->playerTwo, newest.x[1], newest.y[1], false);
  } else {
    resetPlayer(layer->playerOne, 0.0f, 0.0f, true);
    resetPlayer(layer->playerTwo, 0.0f, levelCeiling, false);
  }
  layer->musicTrack = levelCalls.practiceMusicTrack(layer->practice);
}

// A zone fires in the step that crosses it: with the zone at x 100, a move from 98 to 103 applies
// it, and the next step, starting at 103, does not. A zone at 0 does not fire for a player
// starting there.
void applyZones(Player* player, const LevelInfo* level, float fromX) {
  for (int i = 0; i < level->zoneCount && i < maxLevelZones; ++i) {
    const LevelZone& zone = level->zones[i];
    if (!(fromX < zone.x && player->xPosition >= zone.x)) continue;
    if (zone.kind == ZoneKind::FlipGravity) player->gravity = -player->gravity;
    if (zone.kind == ZoneKind::Speed) player->speedFactor = zone.value;
  }
}

// The move uses the speed factor from before the zones, so a speed zone counts from the next step,
// while a gravity flip already acts on this step's jump and fall.
void movePlayer(Player* player, const LevelInfo* level, float step) {
  const float fromX = player->xPosition;
  player->xPosition = fromX + levelSpeed * player->speedFactor * step;
  applyZones(player, level, fromX);

  // A jump adds its speed to what the player has (0 on the ground, unless a checkpoint put
  // something else back).
  if (player->holding && player->airTime == 0.0f) player->verticalSpeed += jumpSpeed * player->gravity;
  player->verticalSpeed -= gravityAcceleration * player->gravity * step;
  float y = player->yPosition + static_cast<float>(player->verticalSpeed * step);
  bool grounded = false;
  if (y <= 0.0f) {
    y = 0.0f;
    if (player->verticalSpeed < 0.0) player->verticalSpeed = 0.0;
    // The floor is ground only while gravity pulls down; a player pulled up is stopped here
    // without being grounded.
    grounded = player->gravity > 0.0f;
  }
  if (y >= levelCeiling) {
    y = levelCeiling;
    if (player->verticalSpeed > 0.0) player->verticalSpeed = 0.0;
    grounded = player->gravity < 0.0f;
  }
  player->yPosition = y;

  if (grounded) {
    player->airTime = 0.0f;
    // Landing snaps to the nearest quarter turn: 130 / 90 is 1.44, rounds to 1 and gives 90,
    // whereas 140 gives 180.
    player->rotation = 90.0f * std::round(player->rotation / 90.0f);
  } else {
    player->airTime += step;
    player->rotation += rotationSpeed * step * player->gravity;
  }
}

// Both ends of a spike's range count as inside, but the height is strict: with height 30, a floor
// spike hits at y 29 and misses at 30.
bool hitsSpike(const Player* player, const LevelInfo* level) {
  for (int i = 0; i < level->spikeCount && i < maxLevelSpikes; ++i) {
    const LevelSpike& spike = level->spikes[i];
    if (player->xPosition < spike.start || player->xPosition > spike.end) continue;
    const bool near =
        spike.onCeiling ? player->yPosition > levelCeiling - spike.height : player->yPosition < spike.height;
    if (near) return true;
  }
  return false;
}

Player* selectedPlayer(LevelLayer* layer, bool playerFlag) { return playerFlag ? layer->playerOne : layer->playerTwo; }

}  // namespace

LevelCalls levelCalls = {levelRestartAttempt, levelInterruptButtons, levelDeathEffect,
                         levelFinishLevel,    ownRespawnDelay,       ownPracticeMusicTrack};

void resetLevelCalls() {
  levelCalls = {levelRestartAttempt, levelInterruptButtons, levelDeathEffect,
                levelFinishLevel,    ownRespawnDelay,       ownPracticeMusicTrack};
}

// Practice mode and the checkpoint count are cleared before startAttempt reads them; the
// checkpoint array is kept for reuse.
int DAVA_THISCALL levelOpenLevel(LevelLayer* layer, LevelInfo* level) {
  layer->level = level;
  layer->attempt = 1;
  layer->practice = false;
  layer->checkpointCount = 0;
  startAttempt(layer);
  return 1;
}

int DAVA_THISCALL levelPressButton(LevelLayer* layer, int, bool playerFlag) {
  if (Player* player = selectedPlayer(layer, playerFlag)) player->holding = true;
  return 1;
}

int DAVA_THISCALL levelLiftButton(LevelLayer* layer, int, bool playerFlag) {
  if (Player* player = selectedPlayer(layer, playerFlag)) player->holding = false;
  return 1;
}

int DAVA_THISCALL levelStopLevel(void*) { return 0; }

void DAVA_THISCALL levelStepFrame(LevelLayer* layer, float step) {
  const LevelInfo* level = layer->level;
  if (!level || !layer->playerOne || !layer->playerTwo) return;
  ++layer->frameInAttempt;
  layer->lastStep = step;
  if (layer->completed) return;
  if (layer->dead) {
    layer->deathTimer += step;
    // With a delay of 1 and steps of 0.25, the fourth step after the fatal one restarts; the new
    // attempt first moves in the step after that.
    if (layer->deathTimer >= levelCalls.respawnDelay()) levelCalls.restartAttempt(layer);
    return;
  }

  movePlayer(layer->playerOne, level, step);
  movePlayer(layer->playerTwo, level, step);
  // Both players are tested before either death is handled, so two deaths in one step both get
  // their effect.
  const bool oneDies = hitsSpike(layer->playerOne, level);
  const bool twoDies = hitsSpike(layer->playerTwo, level);
  if (oneDies || twoDies) {
    layer->dead = true;
    layer->deathTimer = 0.0f;
    if (oneDies) levelCalls.deathEffect(layer->playerOne);
    if (twoDies) levelCalls.deathEffect(layer->playerTwo);
    levelCalls.interruptButtons(layer, 0);
    return;
  }
  if (layer->playerOne->xPosition >= level->length) {
    layer->completed = true;
    levelCalls.finishLevel(layer);
  }
}

int DAVA_THISCALL levelFinishLevel(LevelLayer* layer) {
  layer->completed = true;
  return 1;
}

// Switching either way discards the checkpoints but leaves the running attempt where it is.
int DAVA_THISCALL levelSetPracticeMode(void* object, bool on) {
  auto* layer = static_cast<LevelLayer*>(object);
  layer->practice = on;
  layer->checkpointCount = 0;
  layer->musicTrack = levelCalls.practiceMusicTrack(on);
  return 1;
}

int DAVA_THISCALL levelPlaceCheckpoint(LevelLayer* layer) {
  if (!layer->practice || !layer->playerOne || !layer->playerTwo) return 0;
  if (layer->checkpointCount == layer->checkpointCapacity) {
    // Capacity goes 16, 32, 64; the old entries are copied before their array is freed.
    const int32_t capacity = layer->checkpointCapacity ? layer->checkpointCapacity * 2 : 16;
    auto* grown = new LevelCheckpoint[capacity];
    for (int32_t i = 0; i < layer->checkpointCount; ++i) grown[i] = layer->checkpoints[i];
    delete[] layer->checkpoints;
    layer->checkpoints = grown;
    layer->checkpointCapacity = capacity;
  }
  layer->checkpoints[layer->checkpointCount++] = {{layer->playerOne->xPosition, layer->playerTwo->xPosition},
                                                  {layer->playerOne->yPosition, layer->playerTwo->yPosition}};
  return 1;
}

int DAVA_THISCALL levelDropCheckpoint(LevelLayer* layer) {
  if (layer->checkpointCount > 0) --layer->checkpointCount;
  return 1;
}

// With no level, levelStepFrame returns before counting a frame and levelRestartAttempt returns 0.
int DAVA_THISCALL levelLeaveLevel(LevelLayer* layer) {
  layer->level = nullptr;
  return 1;
}

int DAVA_THISCALL levelInterruptButtons(void* object, int) {
  auto* layer = static_cast<LevelLayer*>(object);
  if (layer->playerOne) layer->playerOne->holding = false;
  if (layer->playerTwo) layer->playerTwo->holding = false;
  return 1;
}

int DAVA_THISCALL levelRestartAttempt(LevelLayer* layer) {
  if (!layer->level) return 0;
  ++layer->attempt;
  startAttempt(layer);
  return 1;
}

int DAVA_THISCALL levelDeathEffect(void* object) {
  ++static_cast<Player*>(object)->deathEffects;
  return 1;
}
