#include "standin/game_image.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "level/level.h"

// Assembly cannot see the C++ constants, so a changed track number has to stop the build here.
static_assert(levelMusicTrack == 0 && practiceMusicTrack == 1, "game_code.S returns these tracks");

// Where game_code.S goes on in the level, by its entry index.
extern "C" const void* const levelEntries[] = {
    reinterpret_cast<const void*>(levelOpenLevel),        reinterpret_cast<const void*>(levelPressButton),
    reinterpret_cast<const void*>(levelLiftButton),       reinterpret_cast<const void*>(levelStopLevel),
    reinterpret_cast<const void*>(levelStepFrame),        reinterpret_cast<const void*>(levelFinishLevel),
    reinterpret_cast<const void*>(levelSetPracticeMode),  reinterpret_cast<const void*>(levelPlaceCheckpoint),
    reinterpret_cast<const void*>(levelDropCheckpoint),   reinterpret_cast<const void*>(levelLeaveLevel),
    reinterpret_cast<const void*>(levelInterruptButtons), reinterpret_cast<const void*>(levelRestartAttempt),
    reinterpret_cast<const void*>(levelDeathEffect),
};

#ifndef GAME_CODE_SHIFT
// A build that defines another value moves every expected address by that amount, while the
// offsets in the tables stay the same.
#define GAME_CODE_SHIFT 0
#endif

extern "C" const uint8_t gameCodeStart[];  // the first and one past the last byte of game_code.S
extern "C" const uint8_t gameCodeEnd[];

namespace {

// How far this build's code stands from the game's offsets (game_code.S).
constexpr int32_t codeShift = GAME_CODE_SHIFT;

// The game's code as it was at start, for codeChanges.
std::vector<uint8_t> codeAtStart;

struct PlacedCode {
  const char* name;
  const void* code;  // the label in game_code.S
  uint32_t offset;   // the game's offset of it
};

const PlacedCode placedCode[] = {
    {"openLevel", reinterpret_cast<const void*>(codeOpenLevel), 0x1FB780},
    {"pressButton", reinterpret_cast<const void*>(codePressButton), 0x111500},
    {"liftButton", reinterpret_cast<const void*>(codeLiftButton), 0x111660},
    {"stopLevel", reinterpret_cast<const void*>(codeStopLevel), 0x1907B0},
    {"stepFrame", reinterpret_cast<const void*>(codeStepFrame), 0x2029C0},
    {"finishLevel", reinterpret_cast<const void*>(codeFinishLevel), 0x1FD3D0},
    {"setPracticeMode", reinterpret_cast<const void*>(codeSetPracticeMode), 0x20D0D0},
    {"placeCheckpoint", reinterpret_cast<const void*>(codePlaceCheckpoint), 0x20B050},
    {"dropCheckpoint", reinterpret_cast<const void*>(codeDropCheckpoint), 0x20B830},
    {"leaveLevel", reinterpret_cast<const void*>(codeLeaveLevel), 0x20D810},
    {"interruptButtons", reinterpret_cast<const void*>(codeInterruptButtons), 0x20D3C0},
    {"restartAttempt", reinterpret_cast<const void*>(codeRestartAttempt), 0x20BF00},
    {"deathEffect", reinterpret_cast<const void*>(codeDeathEffect), 0x1EFBE0},
    {"respawnDelay", reinterpret_cast<const void*>(codeRespawnDelay), 0x20A670},
    {"musicTrack", reinterpret_cast<const void*>(codeMusicTrack), 0x20A540},
};

// The bytes the bot expects before it writes (the operand at 0x20A677 is checked separately:
// it is the address of the game's respawn delay).
struct PatchSite {
  uint32_t offset;
  // Shorter sequences leave the tail zero-filled, so only the first `size` bytes may be compared.
  uint8_t bytes[6];
  uint8_t size;
};

const PatchSite patchSites[] = {
    {0x20C925, {0x0F, 0x85, 0xF7, 0x00, 0x00, 0x00}, 6},  // jne +0xF7
    {0x20D143, {0x75, 0x41}, 2},                          // jne +0x41
    {0x20A563, {0x75, 0x3E}, 2},                          // jne +0x3E
    {0x20A595, {0x75, 0x0C}, 2},                          // jne +0x0C
    {0x202AAA, {0x74, 0x2E}, 2},                          // je +0x2E, over the step clamp
    {0x20A675, {0xD9, 0x05}, 2},                          // fld dword ptr [imm32]
};

// Asks for the actual load address at run time, so the checks hold wherever the executable is
// loaded.
const uint8_t* imageBase() { return reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr)); }

}  // namespace

std::string checkGameImage() {
  const uint8_t* base = imageBase() + codeShift;
  char message[160];
  for (const PlacedCode& placed : placedCode) {
    // With a shift of 0x1000, a label at imageBase() + 0x1FC780 gives 0x1FB780, the entry for
    // openLevel. A label below the base wraps to a huge unsigned value and so fails the comparison
    // as well.
    const auto offset = static_cast<uint32_t>(static_cast<const uint8_t*>(placed.code) - base);
    if (offset != placed.offset) {
      std::snprintf(message, sizeof message, "%s at offset 0x%X instead of 0x%X", placed.name,
                    static_cast<unsigned>(offset), static_cast<unsigned>(placed.offset));
      return message;
    }
    if (base[placed.offset - 1] != 0xCC) {
      std::snprintf(message, sizeof message, "%s is not preceded by int3 padding", placed.name);
      return message;
    }
  }
  // Passes only while the sites are unpatched, so the check has to run before anything writes to
  // them. A jump placed on a function's first byte is not noticed here.
  for (const PatchSite& site : patchSites) {
    if (std::memcmp(base + site.offset, site.bytes, site.size) != 0) {
      std::snprintf(message, sizeof message, "unexpected bytes at offset 0x%X", static_cast<unsigned>(site.offset));
      return message;
    }
  }
  // The loop above has confirmed the fld opcode at 0x20A675, so the four bytes after it are an
  // absolute address. They are copied with memcpy because 0x20A677 is not aligned for a pointer.
  float* operand;
  std::memcpy(&operand, base + 0x20A677, sizeof operand);
  if (*operand != 1.0f) return "the respawn operand does not lead to the game's delay of 1.0";
  return {};
}

// A second call replaces the snapshot, so changes made before it are no longer reported.
void keepCodeAtStart() { codeAtStart.assign(gameCodeStart, gameCodeEnd); }

std::string codeChanges() {
  // Without a snapshot the loop has nothing to compare and the result is empty, the same as for
  // unchanged code. Of several differences only the lowest is reported.
  for (size_t i = 0; i < codeAtStart.size(); ++i)
    if (gameCodeStart[i] != codeAtStart[i]) {
      char message[64];
      // Subtracting the base and the shift gives an offset on the same scale as the tables above.
      std::snprintf(message, sizeof message, "changed at offset 0x%X",
                    static_cast<unsigned>(gameCodeStart + i - imageBase() - codeShift));
      return message;
    }
  return {};
}

void routeLevelCallsThroughImage() {
  levelCalls.restartAttempt = codeRestartAttempt;
  levelCalls.interruptButtons = codeInterruptButtons;
  levelCalls.deathEffect = codeDeathEffect;
  levelCalls.finishLevel = codeFinishLevel;
  levelCalls.respawnDelay = codeRespawnDelay;
  levelCalls.practiceMusicTrack = codeMusicTrack;
}

bool gameCodeHooked() {
  // Both entries must start with the jump; a hook on just one of them gives false.
  return *reinterpret_cast<const uint8_t*>(codePressButton) == 0xE9 &&
         *reinterpret_cast<const uint8_t*>(codeStepFrame) == 0xE9;
}
