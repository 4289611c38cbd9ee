/*
 * Copies the layer's state into a row and turns rows into text. levelTraceRow takes a snapshot by
 * value, so a row stays as it was when the level steps on. Both formatters build their line from
 * the same helpers, each of which ends its output with a space, and the formatter drops the last
 * one.
 */
#include "level/level_trace.h"

#include <charconv>
#include <cstring>

namespace {

// A layer without this player gives an all-zero record, so the row keeps its full set of columns.
LevelTracePlayer tracePlayer(const Player* player) {
  LevelTracePlayer traced{};
  if (!player) return traced;
  traced.x = player->xPosition;
  traced.y = player->yPosition;
  traced.verticalSpeed = player->verticalSpeed;
  traced.rotation = player->rotation;
  traced.gravity = player->gravity;
  traced.speedFactor = player->speedFactor;
  traced.airTime = player->airTime;
  traced.holding = player->holding;
  return traced;
}

template <typename Integer>
void appendNumber(std::string& line, Integer value, int base) {
  // Enough for any 64-bit value: at most 20 characters in decimal with sign, 16 digits in hex. The
  // result of to_chars has no terminator, hence the append by range.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  line.append(digits, end);
  line += ' ';
}

// Copying the bytes keeps differences that printing a rounded decimal could lose: 1.0f becomes
// 3f800000, and 0.0f becomes 0 while -0.0f becomes 80000000. Leading zeros are not written, so
// columns vary in width.
template <typename Float, typename Bits>
void appendBits(std::string& line, Float value) {
  static_assert(sizeof(Float) == sizeof(Bits));
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  appendNumber(line, bits, 16);
}

void appendPlayer(std::string& line, const LevelTracePlayer& player) {
  appendBits<float, uint32_t>(line, player.x);
  appendBits<float, uint32_t>(line, player.y);
  appendBits<double, uint64_t>(line, player.verticalSpeed);
  appendBits<float, uint32_t>(line, player.rotation);
  appendBits<float, uint32_t>(line, player.gravity);
  appendBits<float, uint32_t>(line, player.speedFactor);
  appendBits<float, uint32_t>(line, player.airTime);
  appendNumber(line, player.holding ? 1 : 0, 10);
  line += "| ";
}

}  // namespace

LevelTraceRow levelTraceRow(const LevelLayer* layer) {
  LevelTraceRow row{};
  row.attempt = layer->attempt;
  row.frame = layer->frameInAttempt;
  row.players[0] = tracePlayer(layer->playerOne);
  row.players[1] = tracePlayer(layer->playerTwo);
  row.alive = !layer->dead;
  row.musicTrack = layer->musicTrack;
  row.step = layer->lastStep;
  return row;
}

std::string formatLevelTraceMotion(const LevelTraceRow& row) {
  std::string line;
  appendPlayer(line, row.players[0]);
  appendPlayer(line, row.players[1]);
  appendBits<float, uint32_t>(line, row.step);
  // Removes the space that appendNumber left after the step.
  line.pop_back();
  return line;
}

std::string formatLevelTraceRow(const LevelTraceRow& row) {
  std::string line;
  appendNumber(line, row.attempt, 10);
  appendNumber(line, row.frame, 10);
  line += "| ";
  appendPlayer(line, row.players[0]);
  appendPlayer(line, row.players[1]);
  appendNumber(line, row.alive ? 1 : 0, 10);
  appendNumber(line, row.musicTrack, 10);
  appendBits<float, uint32_t>(line, row.step);
  line.pop_back();
  return line;
}
