#pragma once
// The game's objects as the bot sees them: opaque memory with fields at fixed offsets. The bot
// never creates, copies or frees these objects; it reads and writes single fields.
#include <cstdint>
#include <cstring>
#include <string>

struct LevelLayer;  // the running level
struct Player;      // one of the two players
struct LevelInfo;   // the description of a level

namespace hostfield {
constexpr uint32_t playerOne = 0x224;          // LevelLayer: Player* of player one
constexpr uint32_t playerTwo = 0x228;          // LevelLayer: Player* of player two
constexpr uint32_t xPosition = 0x67C;          // Player: float, horizontal position
constexpr uint32_t snapshotDouble = 0x628;     // Player: double, first field of a checkpoint snapshot
constexpr uint32_t snapshotFloat1 = 0x20;      // Player: float
constexpr uint32_t snapshotFloat2 = 0x24;      // Player: float
constexpr uint32_t snapshotFloat3 = 0x35C;     // Player: float
constexpr uint32_t snapshotFloat4 = 0x644;     // Player: float
constexpr uint32_t levelName = 0xF8;           // LevelInfo: the level's name, a string:
constexpr uint32_t levelNameChars = 0xFC;      //   characters inline while capacity < 16, else a char*
constexpr uint32_t levelNameLength = 0x10C;    //   uint32 length
constexpr uint32_t levelNameCapacity = 0x110;  //  uint32 capacity
constexpr uint32_t inlineNameCapacity = 16;    // capacities below this keep the characters inline
}  // namespace hostfield

// Reads and writes one field of a host object; memcpy keeps it free of alignment and aliasing
// assumptions about memory the bot does not own.
template <typename T>
T readField(const void* object, uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(object) + offset, sizeof value);
  return value;
}

template <typename T>
void writeField(void* object, uint32_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(object) + offset, &value, sizeof value);
}

inline Player* layerPlayerOne(const LevelLayer* layer) { return readField<Player*>(layer, hostfield::playerOne); }
inline Player* layerPlayerTwo(const LevelLayer* layer) { return readField<Player*>(layer, hostfield::playerTwo); }
inline float playerX(const Player* player) { return readField<float>(player, hostfield::xPosition); }

// The level's name, following the game's short-string rule.
inline std::string levelName(const LevelInfo* level) {
  const auto length = readField<uint32_t>(level, hostfield::levelNameLength);
  const auto capacity = readField<uint32_t>(level, hostfield::levelNameCapacity);
  if (capacity < hostfield::inlineNameCapacity) {
    const char* inlineChars = reinterpret_cast<const char*>(level) + hostfield::levelNameChars;
    return std::string(inlineChars, length < capacity ? length : capacity);
  }
  const char* chars = readField<const char*>(level, hostfield::levelNameChars);
  return chars ? std::string(chars, length) : std::string();
}
