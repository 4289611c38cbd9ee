#pragma once
// The player numbers people use (1 and 2) and the game's playerFlag, which is true for player one.
// The edits and the text form convert through these two functions alone.
#include <optional>
#include <string>

inline int playerNumberOf(bool playerFlag) { return playerFlag ? 1 : 2; }

// The playerFlag of player `number`; nothing for a number that names no player.
inline std::optional<bool> playerFlagOfNumber(int number) {
  if (number == 1) return true;
  if (number == 2) return false;
  return std::nullopt;
}
