/*
 * Manages what the level objects own: the level's name, the layer's checkpoint list and the
 * built-in layout. A name lies either inline in nameChars or in a heap array whose pointer is
 * stored in those same bytes. nameCapacity alone tells which, so it must be valid before a name is
 * set or released; zero counts as inline.
 */
#include "level/level_objects.h"

#include <cstring>

#include "level/level.h"

// Leaves an empty inline name behind, so a second call frees nothing.
void releaseLevelName(LevelInfo* level) {
  if (level->nameCapacity >= hostfield::inlineNameCapacity) {
    char* chars;
    std::memcpy(&chars, level->nameChars, sizeof chars);
    delete[] chars;
  }
  std::memset(level->nameChars, 0, sizeof level->nameChars);
  level->nameLength = 0;
  level->nameCapacity = hostfield::inlineNameCapacity - 1;
}

void setLevelName(LevelInfo* level, const char* name) {
  // The old name goes first, so name must not point into it.
  releaseLevelName(level);
  const size_t length = std::strlen(name);
  level->nameLength = static_cast<uint32_t>(length);
  // The terminator needs a byte too: 15 characters fill the 16 bytes inline, while 16 go to the
  // heap with capacity 16, which releaseLevelName recognises as owned.
  if (length < hostfield::inlineNameCapacity) {
    std::memcpy(level->nameChars, name, length + 1);
    return;
  }
  char* chars = new char[length + 1];
  std::memcpy(chars, name, length + 1);
  std::memcpy(level->nameChars, &chars, sizeof chars);
  level->nameCapacity = static_cast<uint32_t>(length);
}

void attachPlayers(LevelLayer* layer, Player* one, Player* two) {
  layer->playerOne = one;
  layer->playerTwo = two;
}

void releaseLevelLayer(LevelLayer* layer) {
  delete[] layer->checkpoints;
  layer->checkpoints = nullptr;
  layer->checkpointCount = 0;
  layer->checkpointCapacity = 0;
}

void setStandardLayout(LevelInfo* level) {
  level->length = 4000.0f;
  const LevelZone zones[] = {
      {1200.0f, ZoneKind::Speed, 1.25f},
      {1800.0f, ZoneKind::FlipGravity, 0.0f},
      {2400.0f, ZoneKind::Speed, 1.0f},
      {3000.0f, ZoneKind::FlipGravity, 0.0f},
  };
  const LevelSpike spikes[] = {
      {600.0f, 640.0f, 30.0f, false},  {900.0f, 940.0f, 30.0f, true},    {1400.0f, 1440.0f, 30.0f, false},
      {2150.0f, 2190.0f, 30.0f, true}, {2300.0f, 2340.0f, 30.0f, false}, {2600.0f, 2650.0f, 30.0f, false},
      {3300.0f, 3340.0f, 30.0f, true}, {3500.0f, 3540.0f, 30.0f, false},
  };
  level->zoneCount = 0;
  // Neither loop checks its bound: the lists above must fit maxLevelZones and maxLevelSpikes.
  for (const LevelZone& zone : zones) level->zones[level->zoneCount++] = zone;
  level->spikeCount = 0;
  for (const LevelSpike& spike : spikes) level->spikes[level->spikeCount++] = spike;
}
