#pragma once
// Moves the first instructions of a function into a trampoline that runs at another address:
// whole instructions covering at least the 5 bytes that the hook's jump overwrites, relative
// branches rewritten for the new address, then a jump back to the first byte not moved. Pure
// code: it reads the target's bytes and fills the caller's buffer, and writes nothing else.
#include <cstddef>
#include <cstdint>

constexpr size_t hookJumpSize = 5;             // E9 rel32, written over the target
constexpr size_t relocatedCodeMax = 48;        // enough for the longest relocation (about 32 bytes)
constexpr size_t relocatedInstructionMax = 5;  // at most 4 one-byte instructions and one more

enum class RelocationStatus {
  Ok,
  TooShort,            // the code ends (ret, jmp) before 5 bytes
  UnknownInstruction,  // the decoder does not know an instruction among the first 5 bytes
  BranchIntoCopied,    // a branch among them leads back into the bytes being moved
  Unmovable,           // loop/jecxz, or a relative branch with an operand-size prefix
};

struct Relocation {
  uint8_t code[relocatedCodeMax];               // the trampoline's code; size bytes are used
  uint8_t size;                                 // bytes of code used
  uint8_t copiedLength;                         // bytes of the target that were moved (at least 5)
  uint8_t instructionCount;                     // instructions moved
  uint8_t oldOffsets[relocatedInstructionMax];  // each instruction's offset in the target
  uint8_t newOffsets[relocatedInstructionMax];  // the same instruction's offset in code
  uint8_t jumpBackOffset;                       // offset of the jump back in code, or 0xFF when none
  uint8_t callJumpOffset;                       // a moved call became push + jmp: offset of that jmp, or 0xFF
  uint32_t callDestination;                     // where that jmp leads
};

// code holds available bytes of the target, which runs at codeAddress; the relocated code will
// run at trampolineAddress. On refusal out is unspecified and nothing else is touched.
RelocationStatus relocatePrologue(const uint8_t* code, size_t available, uint32_t codeAddress,
                                  uint32_t trampolineAddress, Relocation& out);

// Where a held thread goes on when its hook is switched. Both moves keep one rule: a thread is
// never moved to a place from which it could run the replacement again, or skip it. A call
// takes the replacement or the original at the target's first byte and nowhere else, so no
// thread is moved onto that byte or away from it (relocation.cpp says why that is enough).
//
// Enabling, with the jump about to be written over the target: an instruction start inside the
// overwritten bytes, past the first, moves to its copy in the trampoline. Any other ip, the
// first byte among them, is returned unchanged.
uint32_t ipIntoTrampoline(const Relocation& relocation, uint32_t codeAddress, uint32_t trampolineAddress, uint32_t ip);
// Disabling, with the target's own bytes about to be written back: a moved instruction past the
// first goes back to the same instruction in the target, the jump back and a moved call's jump
// on to where they lead. Any other ip, the trampoline's first instruction among them, is
// returned unchanged: a thread there stays in the trampoline, which lives as long as the process.
uint32_t ipOutOfTrampoline(const Relocation& relocation, uint32_t codeAddress, uint32_t trampolineAddress, uint32_t ip);
