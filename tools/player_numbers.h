#pragma once
// The player numbers people use (1 and 2) and the game's playerFlag, which is true for player one:
// a player's index (replay/replay.h) plus one. The edits and the text form convert through these
// two functions alone.
#include <optional>
#include <string>

#include "replay/replay.h"

inline int playerNumberOf(bool playerFlag) { return playerIndex(playerFlag) + 1; }

// The playerFlag of player `number`; nothing for a number that names no player.
inline std::optional<bool> playerFlagOfNumber(int number) {
  if (number != 1 && number != 2) return std::nullopt;
  return playerFlagOf(number - 1);
}
