// Opcode classes follow the Intel opcode maps for 32-bit protected mode; instructions that are
// invalid, privileged-and-odd, or need VEX/EVEX decoding are marked unknown.
#include "hooking/x86_decoder.h"

namespace {

constexpr size_t maxInstructionLength = 15;

// Operand classes of an opcode.
constexpr uint8_t modRmOperand = 1;   // a ModRM byte (and its SIB and displacement)
constexpr uint8_t imm8 = 2;           // one byte
constexpr uint8_t imm16 = 4;          // two bytes
constexpr uint8_t immZ = 8;           // four bytes, two with a 66 prefix
constexpr uint8_t memoryOffset = 16;  // a moffs: four bytes, two with a 67 prefix
constexpr uint8_t unknown = 128;

// The opcode tables keep several case labels on a line, which the formatter would split.
// clang-format off
uint8_t oneByteClass(uint8_t op) {
  if (op < 0x40) {  // the eight ALU rows, plus push/pop of segments and the BCD adjusts
    switch (op & 7) {
      case 0: case 1: case 2: case 3: return modRmOperand;
      case 4: return imm8;
      case 5: return immZ;
      default: return 0;
    }
  }
  if (op <= 0x61) return 0;  // inc, dec, push, pop, pusha, popa
  if (op >= 0x70 && op <= 0x7F) return imm8;  // jcc rel8
  if (op >= 0x84 && op <= 0x8F) return modRmOperand;  // test, xchg, mov, lea, pop r/m
  if (op >= 0x90 && op <= 0x99) return 0;  // xchg eax, cwde, cdq
  if (op >= 0xB0 && op <= 0xB7) return imm8;  // mov r8, imm8
  if (op >= 0xB8 && op <= 0xBF) return immZ;  // mov r32, imm32
  if (op >= 0xD8 && op <= 0xDF) return modRmOperand;  // x87
  if (op >= 0xE0 && op <= 0xE7) return imm8;  // loop, jecxz, in, out
  switch (op) {
    case 0x62: case 0x63: return modRmOperand;  // bound, arpl
    case 0x68: return immZ;                     // push imm32
    case 0x69: return modRmOperand | immZ;      // imul r, r/m, imm32
    case 0x6A: return imm8;                     // push imm8
    case 0x6B: return modRmOperand | imm8;      // imul r, r/m, imm8
    case 0x6C: case 0x6D: case 0x6E: case 0x6F: return 0;  // ins, outs
    case 0x80: case 0x82: case 0x83: return modRmOperand | imm8;
    case 0x81: return modRmOperand | immZ;
    case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: return 0;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return memoryOffset;
    case 0xA4: case 0xA5: case 0xA6: case 0xA7: return 0;  // movs, cmps
    case 0xA8: return imm8;
    case 0xA9: return immZ;
    case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: return 0;
    case 0xC0: case 0xC1: return modRmOperand | imm8;  // shifts by imm8
    case 0xC2: return imm16;                           // ret imm16
    case 0xC3: return 0;
    case 0xC4: case 0xC5: return modRmOperand;         // les, lds (VEX refused by the caller)
    case 0xC6: return modRmOperand | imm8;
    case 0xC7: return modRmOperand | immZ;
    case 0xC8: return imm16 | imm8;                    // enter imm16, imm8
    case 0xC9: return 0;
    case 0xCA: return imm16;                           // retf imm16
    case 0xCB: case 0xCC: return 0;
    case 0xCD: return imm8;                            // int imm8
    case 0xCE: case 0xCF: return 0;
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: return modRmOperand;
    case 0xD4: case 0xD5: return imm8;                 // aam, aad
    case 0xD7: return 0;                               // xlat
    case 0xE8: case 0xE9: return immZ;                 // call, jmp rel32
    case 0xEB: return imm8;                            // jmp rel8
    case 0xEC: case 0xED: case 0xEE: case 0xEF: return 0;
    case 0xF4: case 0xF5: return 0;                    // hlt, cmc
    case 0xF6: case 0xF7: return modRmOperand;         // test takes an immediate: see below
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: return 0;
    case 0xFE: case 0xFF: return modRmOperand;
    default: return unknown;  // 9A and EA far pointers, D6, F1
  }
}

uint8_t twoByteClass(uint8_t op) {
  if (op >= 0x10 && op <= 0x1F) return modRmOperand;  // SSE moves, prefetch, hint nops (0F 1F)
  if (op >= 0x28 && op <= 0x2F) return modRmOperand;  // SSE moves, conversions, compares
  if (op >= 0x40 && op <= 0x6F) return modRmOperand;  // cmovcc, SSE and MMX arithmetic
  if (op >= 0x70 && op <= 0x73) return modRmOperand | imm8;  // pshuf, shifts by imm8
  if (op >= 0x80 && op <= 0x8F) return immZ;                 // jcc rel32
  if (op >= 0x90 && op <= 0x9F) return modRmOperand;         // setcc
  if (op >= 0xC8 && op <= 0xCF) return 0;                    // bswap
  if (op >= 0xD0 && op <= 0xFE) return modRmOperand;         // SSE2 and MMX
  switch (op) {
    case 0x00: case 0x01: case 0x0D: return modRmOperand;
    case 0x0B: case 0x31: case 0x77: case 0xA2: return 0;  // ud2, rdtsc, emms, cpuid
    case 0x74: case 0x75: case 0x76: case 0x7E: case 0x7F: return modRmOperand;
    case 0xA0: case 0xA1: case 0xA8: case 0xA9: return 0;  // push/pop fs, gs
    case 0xA3: case 0xA5: case 0xAB: case 0xAD: case 0xAE: case 0xAF: return modRmOperand;
    case 0xA4: case 0xAC: case 0xBA: return modRmOperand | imm8;  // shld, shrd, bt* imm8
    case 0xB0: case 0xB1: case 0xB3: case 0xB6: case 0xB7: return modRmOperand;
    case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: return modRmOperand;
    case 0xC0: case 0xC1: case 0xC3: case 0xC7: return modRmOperand;  // xadd, movnti, cmpxchg8b
    case 0xC2: case 0xC4: case 0xC5: case 0xC6: return modRmOperand | imm8;
    case 0x38: return modRmOperand;         // three-byte map 0F 38 xx
    case 0x3A: return modRmOperand | imm8;  // three-byte map 0F 3A xx ib
    default: return unknown;
  }
}

bool isPrefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:  // segments
    case 0x66: case 0x67:                                              // operand, address size
    case 0xF0: case 0xF2: case 0xF3:                                   // lock, repne, rep
      return true;
    default:
      return false;
  }
}
// clang-format on

// Bytes taken by the SIB byte and displacement that follow a ModRM byte.
size_t addressingLength(const uint8_t* code, size_t position, size_t limit, uint8_t modRm, bool addressSize16,
                        bool& ok) {
  const uint8_t mod = modRm >> 6, rm = modRm & 7;
  if (mod == 3) return 0;
  if (addressSize16) {
    if (mod == 0) return rm == 6 ? 2 : 0;
    return mod == 1 ? 1 : 2;
  }
  size_t length = 0;
  if (rm == 4) {  // a SIB byte follows
    if (position >= limit) {
      ok = false;
      return 0;
    }
    const uint8_t sib = code[position];
    length = 1;
    if (mod == 0 && (sib & 7) == 5) return length + 4;  // no base: disp32
  } else if (mod == 0 && rm == 5) {
    return 4;  // disp32 alone
  }
  if (mod == 1) return length + 1;
  if (mod == 2) return length + 4;
  return length;
}

}  // namespace

bool decodeInstruction(const uint8_t* code, size_t available, Instruction& out) {
  out = Instruction{};
  const size_t limit = available < maxInstructionLength ? available : maxInstructionLength;
  size_t position = 0;
  while (position < limit && isPrefix(code[position])) {
    if (code[position] == 0x66) out.operandSize16 = true;
    if (code[position] == 0x67) out.addressSize16 = true;
    ++position;
  }
  if (position >= limit) return false;

  uint8_t op = code[position++];
  uint8_t operands;
  if (op == 0x0F) {
    if (position >= limit) return false;
    op = code[position++];
    out.twoByte = true;
    operands = twoByteClass(op);
    if (op == 0x38 || op == 0x3A) {  // the third opcode byte
      if (position >= limit) return false;
      ++position;
    }
  } else {
    operands = oneByteClass(op);
  }
  if (operands & unknown) return false;
  out.opcode = op;

  if (operands & modRmOperand) {
    if (position >= limit) return false;
    const uint8_t modRm = code[position++];
    const uint8_t reg = (modRm >> 3) & 7;
    if (!out.twoByte) {
      // C4/C5 and 62 with a register operand are VEX/EVEX prefixes in 32-bit mode.
      if ((op == 0xC4 || op == 0xC5 || op == 0x62) && (modRm >> 6) == 3) return false;
      if (op == 0xFE && reg > 1) return false;  // only inc, dec
      if (op == 0xFF && reg == 7) return false;
      if ((op == 0x8F || op == 0xC6 || op == 0xC7) && reg != 0) return false;
      if (op == 0xF6 && reg < 2) operands |= imm8;                    // test r/m8, imm8
      if (op == 0xF7 && reg < 2) operands |= immZ;                    // test r/m32, imm32
      if (op == 0xFF && (reg == 4 || reg == 5)) out.endsFlow = true;  // jmp r/m, jmp far
    }
    bool ok = true;
    position += addressingLength(code, position, limit, modRm, out.addressSize16, ok);
    if (!ok) return false;
  }

  size_t immediate = 0;
  if (operands & imm8) immediate += 1;
  if (operands & imm16) immediate += 2;
  if (operands & immZ) immediate += out.operandSize16 ? 2 : 4;
  if (operands & memoryOffset) immediate += out.addressSize16 ? 2 : 4;
  position += immediate;
  if (position > limit) return false;
  out.immediateSize = static_cast<uint8_t>(immediate);
  out.length = static_cast<uint8_t>(position);

  if (!out.twoByte) {
    if (op >= 0x70 && op <= 0x7F) out.branch = BranchKind::Conditional;
    if (op >= 0xE0 && op <= 0xE3) out.branch = BranchKind::CountLoop;
    if (op == 0xE8) out.branch = BranchKind::Call;
    if (op == 0xE9 || op == 0xEB) out.branch = BranchKind::Jump;
    if (op == 0xE9 || op == 0xEB || op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF)
      out.endsFlow = true;
  } else if (op >= 0x80 && op <= 0x8F) {
    out.branch = BranchKind::Conditional;
  }
  return true;
}
