// The game executable's code at the offsets the bot knows: the twelve hook points, the death
// effect and the patch sites. Each function starts with a compiler-style prologue that a hook
// has to relocate, then undoes it and jumps to the level's C++ function with the receiver still
// in ECX and the arguments untouched (levelEntries, level_entries.cpp). Three functions hold
// the code the bot patches: the respawn delay, the music choice of an attempt and the step
// clamp of stepFrame.
//
// The section is linked at 0x500000 (--section-start) in an image based at 0x400000, so its
// first byte is RVA 0x100000; `at OFFSET` places the next byte at that RVA. As a compiler leaves
// them, functions are separated by int3 padding, so the byte before each function is int3;
// padding that code runs through is nop.
//
// GAME_CODE_SHIFT (0 unless defined) moves every function and patch site by that many bytes:
// the stand-in of another build of the game, whose code is not where the bot expects it.
  .intel_syntax noprefix
  .section .game, "xr"

#ifndef GAME_CODE_SHIFT
#define GAME_CODE_SHIFT 0
#endif
  .equ sectionRva, 0x100000
  .equ codeShift, GAME_CODE_SHIFT
  .macro at offset, fill=0xCC
  .org \offset + codeShift - sectionRva, \fill
  .endm

  // Indices into levelEntries.
  .equ entryOpenLevel, 0
  .equ entryPressButton, 1
  .equ entryLiftButton, 2
  .equ entryStopLevel, 3
  .equ entryStepFrame, 4
  .equ entryFinishLevel, 5
  .equ entrySetPracticeMode, 6
  .equ entryPlaceCheckpoint, 7
  .equ entryDropCheckpoint, 8
  .equ entryLeaveLevel, 9
  .equ entryInterruptButtons, 10
  .equ entryRestartAttempt, 11
  .equ entryDeathEffect, 12

  // The music tracks of level/level.h (checked there by static_assert in level_entries.cpp).
  .equ levelMusicTrack, 0
  .equ practiceMusicTrack, 1

  .macro toLevel entry
  jmp dword ptr [_levelEntries + 4 * \entry]  // FF 25 abs32
  .endm

  .globl _gameCodeStart
_gameCodeStart:
  // A helper called first by setPracticeMode, like a stack-cookie check: keeps every register.
stackCheck:
  ret

// pressButton(layer, button, playerFlag), thiscall. Starts with a short conditional jump.
  at 0x111500
  .globl _codePressButton
_codePressButton:
  test ecx, ecx                 // 85 C9
  je 1f                         // 74 xx   no layer: nothing to press
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  pop ebp                       // 5D
  toLevel entryPressButton
1:
  xor eax, eax                  // 31 C0
  ret 8                         // C2 08 00

// liftButton(layer, button, playerFlag), thiscall. Hot-patchable prologue.
  at 0x111660
  .globl _codeLiftButton
_codeLiftButton:
  {load} mov edi, edi                  // 8B FF
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  pop ebp                       // 5D
  toLevel entryLiftButton

// stopLevel(object), thiscall. A frame of locals and two saved registers.
  at 0x1907B0
  .globl _codeStopLevel
_codeStopLevel:
  sub esp, 0x10                 // 83 EC 10
  push esi                      // 56
  push edi                      // 57
  pop edi                       // 5F
  pop esi                       // 5E
  add esp, 0x10                 // 83 C4 10
  toLevel entryStopLevel

// deathEffect(player), thiscall. An exception-handler frame: push -1; push handler;
// mov eax, fs:[0].
  at 0x1EFBE0
  .globl _codeDeathEffect
_codeDeathEffect:
  push -1                       // 6A FF
  push offset stackCheck        // 68 abs32
  mov eax, dword ptr fs:[0]     // 64 A1 00 00 00 00
  add esp, 8                    // 83 C4 08
  toLevel entryDeathEffect

// openLevel(layer, level), thiscall. Frame pointer and two saved registers.
  at 0x1FB780
  .globl _codeOpenLevel
_codeOpenLevel:
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  push ebx                      // 53
  push esi                      // 56
  pop esi                       // 5E
  pop ebx                       // 5B
  pop ebp                       // 5D
  toLevel entryOpenLevel

// finishLevel(layer), thiscall. Frame pointer, then the start of a handler frame.
  at 0x1FD3D0
  .globl _codeFinishLevel
_codeFinishLevel:
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  push -1                       // 6A FF
  push offset stackCheck        // 68 abs32
  add esp, 8                    // 83 C4 08
  pop ebp                       // 5D
  toLevel entryFinishLevel

// stepFrame(layer, step), thiscall. Steps above gameStepLimit are clamped to it, unless the
// jump at 0x202AAA skips the clamp: the game has 74 2E (je: skip when the step is within the
// limit); the bot's EB 2E skips it always.
  at 0x2029C0
  .globl _codeStepFrame
_codeStepFrame:
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  sub esp, 8                    // 83 EC 08
  movss xmm0, dword ptr [ebp + 8]            // F3 0F 10 45 08   the step
  comiss xmm0, dword ptr [_gameStepLimit]    // 0F 2F 05 abs32
  seta al                       // 0F 97 C0    al = step > limit (false for NaN)
  at 0x202AA8, 0x90
  test al, al                   // 84 C0
  .byte 0x74, 0x2E              // je 0x202ADA: within the limit, no clamp
  movss xmm0, dword ptr [_gameStepLimit]     // F3 0F 10 05 abs32
  movss dword ptr [ebp + 8], xmm0            // F3 0F 11 45 08   step = limit
  at 0x202ADA, 0x90
  {load} mov esp, ebp                  // 8B E5
  pop ebp                       // 5D
  toLevel entryStepFrame

// The music of an attempt, cdecl int(bool practice): the level's own song unless one of four
// set-up pieces is skipped, which each of the four jumps does in a practice attempt. The
// Practice Music patch turns the jumps into nops, so a practice attempt plays the level's song.
// EDX counts the pieces not yet run; CL is the practice flag.
  at 0x20A540
musicTrack:
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  mov edx, 4                    // BA 04 00 00 00
  mov cl, byte ptr [ebp + 8]    // 8A 4D 08
  at 0x20A561, 0x90
  test cl, cl                   // 84 C9
  .byte 0x75, 0x3E              // jne 0x20A5A3: practice, skip pieces one and two
  dec edx                       // 4A
  at 0x20A593, 0x90
  test cl, cl                   // 84 C9
  .byte 0x75, 0x0C              // jne 0x20A5A3: practice, skip piece two
  dec edx                       // 4A
  at 0x20A5A3, 0x90
  jmp musicPieceThree           // E9 rel32

// The respawn delay, cdecl float(): the float read through the operand at 0x20A677.
  at 0x20A670
  .globl _codeRespawnDelay
_codeRespawnDelay:
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  at 0x20A675, 0x90
  fld dword ptr [_gameRespawnDelay]          // D9 05 abs32, the operand at 0x20A677
  pop ebp                       // 5D
  ret                           // C3

// placeCheckpoint(layer), thiscall. Saved registers and the receiver kept in ESI.
  at 0x20B050
  .globl _codePlaceCheckpoint
_codePlaceCheckpoint:
  push esi                      // 56
  push edi                      // 57
  {load} mov esi, ecx                  // 8B F1
  push ebx                      // 53
  {load} mov ecx, esi                  // 8B CE
  pop ebx                       // 5B
  pop edi                       // 5F
  pop esi                       // 5E
  toLevel entryPlaceCheckpoint

// dropCheckpoint(layer), thiscall. Starts by reading the exception-handler chain.
  at 0x20B830
  .globl _codeDropCheckpoint
_codeDropCheckpoint:
  mov eax, dword ptr fs:[0]     // 64 A1 00 00 00 00
  toLevel entryDropCheckpoint

// restartAttempt(layer), thiscall. A short conditional jump over an early return.
  at 0x20BF00
  .globl _codeRestartAttempt
_codeRestartAttempt:
  test ecx, ecx                 // 85 C9
  jne 1f                        // 75 03
  xor eax, eax                  // 31 C0
  ret                           // C3
1:
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  pop ebp                       // 5D
  toLevel entryRestartAttempt

  at 0x20C923
musicPieceThree:
  test cl, cl                   // 84 C9
  .byte 0x0F, 0x85, 0xF7, 0x00, 0x00, 0x00   // jne 0x20CA22: practice, skip piece three
  dec edx                       // 4A
  at 0x20CA22, 0x90
  jmp musicPieceFour            // E9 rel32

// setPracticeMode(layer, on), thiscall. Starts with a call.
  at 0x20D0D0
  .globl _codeSetPracticeMode
_codeSetPracticeMode:
  call stackCheck               // E8 rel32
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  pop ebp                       // 5D
  toLevel entrySetPracticeMode

  at 0x20D141
musicPieceFour:
  test cl, cl                   // 84 C9
  .byte 0x75, 0x41              // jne 0x20D186: practice, skip piece four
  dec edx                       // 4A
  at 0x20D186, 0x90
  mov eax, levelMusicTrack      // B8 imm32
  test edx, edx                 // 85 D2
  jz 1f                         // 74 05   every piece ran: the level's song
  mov eax, practiceMusicTrack   // B8 imm32
1:
  pop ebp                       // 5D
  ret                           // C3

// interruptButtons(layer, value), thiscall. Locals, then a read of the argument.
  at 0x20D3C0
  .globl _codeInterruptButtons
_codeInterruptButtons:
  sub esp, 0x0C                 // 83 EC 0C
  mov eax, dword ptr [esp + 0x10]            // 8B 44 24 10   the value
  add esp, 0x0C                 // 83 C4 0C
  toLevel entryInterruptButtons

// leaveLevel(layer), thiscall. Frame pointer and an aligned stack.
  at 0x20D810
  .globl _codeLeaveLevel
_codeLeaveLevel:
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  and esp, -8                   // 83 E4 F8
  {load} mov esp, ebp                  // 8B E5
  pop ebp                       // 5D
  toLevel entryLeaveLevel

  .globl _codeMusicTrack
  .set _codeMusicTrack, musicTrack

  .globl _gameCodeEnd
_gameCodeEnd:

// The game's constants that this code reads.
  .section .rdata, "dr"
  .align 4
_gameRespawnDelay:
  .float 1.0                    // seconds from a death to the restart
_gameStepLimit:
  .float 0.05                   // the longest step stepFrame passes on, unless the clamp is skipped
