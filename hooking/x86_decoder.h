#pragma once
// A length decoder for 32-bit x86 code, enough for function prologues: prefixes, one- and
// two-byte opcodes (and the 0F 38 / 0F 3A three-byte maps), ModRM, SIB, displacements and
// immediates. It refuses whatever it does not know instead of guessing a length.
#include <cstddef>
#include <cstdint>

enum class BranchKind : uint8_t {
  None,         // not a relative branch
  Jump,         // EB rel8, E9 rel32
  Call,         // E8 rel32
  Conditional,  // 7x rel8, 0F 8x rel32
  CountLoop,    // E0-E3 (loopnz, loopz, loop, jecxz) rel8: no near form exists
};

struct Instruction {
  uint8_t length;         // bytes, prefixes included
  uint8_t opcode;         // the opcode byte; for 0F xx the byte after the escape
  bool twoByte;           // the opcode follows a 0F escape
  uint8_t immediateSize;  // bytes of immediate or relative displacement at the very end
  bool operandSize16;     // a 66 prefix is present
  bool addressSize16;     // a 67 prefix is present
  BranchKind branch;      // relative branches: the displacement is the last immediateSize bytes
  bool endsFlow;          // ret, jmp: the next bytes are not reached from this instruction
};

// Decodes the instruction at code, reading no more than available bytes (and never more than
// 15). False for an unknown or truncated instruction; out is then unspecified.
bool decodeInstruction(const uint8_t* code, size_t available, Instruction& out);
