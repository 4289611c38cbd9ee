#pragma once
// The sites in the game's code that the bot rewrites, for the one game build it knows: the
// Practice Music jumps, the Fast Respawn operand and the step clamp. Each is stated only here.
//
// Practice Music: four conditional jumps, each replaced by no-operations of exactly its length
// so that the code behind it always runs.
#include <cstddef>
#include <cstdint>

struct CodePatch {
  uint32_t offset;       // from hostBase
  size_t size;           // bytes at the site
  uint8_t original[6];   // the game's bytes, written back on revert
  uint8_t patched[6];    // the bytes written on apply
};

constexpr int practiceMusicPatchCount = 4;
// In the order they are written.
constexpr CodePatch practiceMusicPatches[practiceMusicPatchCount] = {
    // 0F 85 F7 00 00 00  jne +0xF7     ->  90 90 90 90 90 90  nop x6
    {0x20C925, 6, {0x0F, 0x85, 0xF7, 0x00, 0x00, 0x00}, {0x90, 0x90, 0x90, 0x90, 0x90, 0x90}},
    // 75 41              jne short +0x41  ->  90 90  nop; nop
    {0x20D143, 2, {0x75, 0x41}, {0x90, 0x90}},
    // 75 3E              jne short +0x3E  ->  90 90  nop; nop
    {0x20A563, 2, {0x75, 0x3E}, {0x90, 0x90}},
    // 75 0C              jne short +0x0C  ->  90 90  nop; nop
    {0x20A595, 2, {0x75, 0x0C}, {0x90, 0x90}},
};

// The operand that Fast Respawn points at respawnCell: the absolute address of the float the
// game reads when it respawns the player. Written once, never written back.
constexpr uint32_t respawnOperandOffset = 0x20A677;
constexpr size_t respawnOperandSize = 4;

// The step-clamp jump that installing the clock hooks writes into the game, never restored.
constexpr uint32_t stepClampOffset = 0x202AAA;
constexpr uint8_t stepClampJump[2] = {0xEB, 0x2E};  // EB 2E: jmp short +0x2E (over the next 46 bytes)
