#pragma once
// The sites in the game's code that the bot rewrites, for the one game build it knows: the
// Practice Music jumps, the Fast Respawn operand and the step clamp. Each is stated only here,
// with the bytes that stand there in that build: nothing is written over other bytes.
#include <cstddef>
#include <cstdint>

struct CodePatch {
  uint32_t offset;      // from hostBase
  size_t size;          // bytes at the site
  uint8_t original[6];  // the game's bytes, written back on revert
  uint8_t patched[6];   // the bytes written on apply
};

// Practice Music: four conditional jumps, each replaced by no-operations of exactly its length
// so that the code behind it always runs.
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

// The step clamp of stepFrame: the game skips it for steps within its limit; the bot's jump
// skips it always. 74 2E  je +0x2E  ->  EB 2E  jmp short +0x2E (over the next 46 bytes)
constexpr CodePatch stepClampPatch = {0x202AAA, 2, {0x74, 0x2E}, {0xEB, 0x2E}};

// The instruction through which the game reads its respawn delay: D9 05 abs32, fld dword ptr
// [abs32]. Fast Respawn points its operand, the absolute address of the float, at respawnCell;
// the game's own address there is kept to be written back.
constexpr uint32_t respawnLoadOffset = 0x20A675;
constexpr uint8_t respawnLoadOpcode[2] = {0xD9, 0x05};
constexpr size_t respawnLoadSize = 6;  // the opcode and the 4-byte operand
