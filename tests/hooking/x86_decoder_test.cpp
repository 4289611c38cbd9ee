// Instruction lengths of single instructions, and what the decoder must refuse.
#include "hooking/x86_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The expected length is bytes.size(), so a stray or lacking byte in a row makes the expectation
// itself wrong.
struct LengthRow {
  const char* what;
  std::vector<uint8_t> bytes;  // exactly one instruction
};

// The encodings are for 32-bit code. Example: 8B 04 85 and four more bytes. ModRM 04 (mod 0, rm 4)
// calls for a SIB byte, and SIB 85 has base 5, which under mod 0 means a disp32 and no base: 1 + 1
// + 1 + 4 = 7. In the F6 and F7 rows the reg field of ModRM decides on the immediate: C1 has reg 0
// (test, with one), D8 has reg 3 (neg, without).
const LengthRow lengthRows[] = {
    // one-byte opcodes, ModRM forms
    {"push ebp", {0x55}},
    {"mov ebp, esp", {0x8B, 0xEC}},
    {"mov eax, [esp+4] (SIB, disp8)", {0x8B, 0x44, 0x24, 0x04}},
    {"mov eax, [eax*4+disp32] (SIB without base)", {0x8B, 0x04, 0x85, 0x00, 0x10, 0x40, 0x00}},
    {"mov eax, [ebp+disp32]", {0x8B, 0x85, 0x00, 0xFF, 0xFF, 0xFF}},
    {"mov eax, [disp32]", {0x8B, 0x05, 0x00, 0x30, 0x40, 0x00}},
    {"lea ecx, [esi+eax*2+disp32]", {0x8D, 0x8C, 0x46, 0x10, 0x00, 0x00, 0x00}},
    {"sub esp, imm8", {0x83, 0xEC, 0x10}},
    {"sub esp, imm32", {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}},
    {"mov dword [ebp-8], imm32", {0xC7, 0x45, 0xF8, 0x01, 0x00, 0x00, 0x00}},
    {"imul eax, [ecx], imm32", {0x69, 0x01, 0x10, 0x00, 0x00, 0x00}},
    {"test byte [ebp+8], imm8 (F6 /0)", {0xF6, 0x45, 0x08, 0x01}},
    {"test ecx, imm32 (F7 /0)", {0xF7, 0xC1, 0x00, 0x00, 0x00, 0x01}},
    {"neg eax (F7 /3, no immediate)", {0xF7, 0xD8}},
    {"fld dword [ebp+8]", {0xD9, 0x45, 0x08}},
    {"call [disp32]", {0xFF, 0x15, 0x00, 0x30, 0x40, 0x00}},
    {"jmp [eax*4+disp32]", {0xFF, 0x24, 0x85, 0x00, 0x30, 0x40, 0x00}},
    // immediates without ModRM
    {"push imm32", {0x68, 0x78, 0x56, 0x34, 0x12}},
    {"push imm8", {0x6A, 0xFF}},
    {"mov eax, imm32", {0xB8, 0x01, 0x00, 0x00, 0x00}},
    {"mov al, imm8", {0xB0, 0x01}},
    {"ret imm16", {0xC2, 0x08, 0x00}},
    {"enter imm16, imm8", {0xC8, 0x10, 0x00, 0x00}},
    {"mov eax, fs:[0] (moffs)", {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00}},
    {"call rel32", {0xE8, 0x00, 0x01, 0x00, 0x00}},
    {"jz rel8", {0x74, 0x10}},
    // prefixes
    {"mov [ebp-8], ax (66)", {0x66, 0x89, 0x45, 0xF8}},
    {"mov word [ebp-8], imm16 (66 shortens the immediate)", {0x66, 0xC7, 0x45, 0xF8, 0x34, 0x12}},
    {"push imm16 (66)", {0x66, 0x68, 0x34, 0x12}},
    {"mov eax, [bx] (67: 16-bit addressing)", {0x67, 0x8B, 0x07}},
    {"mov eax, [bp+disp8] (67)", {0x67, 0x8B, 0x46, 0x10}},
    {"mov eax, [disp16] (67)", {0x67, 0x8B, 0x06, 0x34, 0x12}},
    {"mov eax, moffs16 (67)", {0x67, 0xA1, 0x34, 0x12}},
    {"mov eax, fs:[ecx]", {0x64, 0x8B, 0x01}},
    {"lock cmpxchg [edx], ecx", {0xF0, 0x0F, 0xB1, 0x0A}},
    {"rep movsd", {0xF3, 0xA5}},
    {"repne scasb", {0xF2, 0xAE}},
    // two- and three-byte opcodes
    {"movsd xmm0, [ebp-8]", {0xF2, 0x0F, 0x10, 0x45, 0xF8}},
    {"movss xmm0, [esp+4]", {0xF3, 0x0F, 0x10, 0x44, 0x24, 0x04}},
    {"nop dword [eax+eax+0]", {0x0F, 0x1F, 0x44, 0x00, 0x00}},
    {"nop word [eax+eax+disp32]", {0x66, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"jnz rel32", {0x0F, 0x85, 0x00, 0x02, 0x00, 0x00}},
    {"movzx eax, byte [ecx+4]", {0x0F, 0xB6, 0x41, 0x04}},
    {"setz al", {0x0F, 0x94, 0xC0}},
    {"shld eax, edx, imm8", {0x0F, 0xA4, 0xD0, 0x04}},
    {"pshufd xmm0, xmm1, imm8", {0x66, 0x0F, 0x70, 0xC1, 0x1B}},
    {"pshufb xmm0, xmm1 (0F 38)", {0x66, 0x0F, 0x38, 0x00, 0xC1}},
    {"palignr xmm0, xmm1, imm8 (0F 3A)", {0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x08}},
    {"rdtsc", {0x0F, 0x31}},
    {"bswap eax", {0x0F, 0xC8}},
};

// Decodes every row twice, first with spare bytes behind it and then with none, which catches both
// a length that runs on and a read past the end.
TEST(X86Decoder, DecodesTheLengthOfEachInstruction) {
  for (const LengthRow& row : lengthRows) {
    SCOPED_TRACE(row.what);
    Instruction instruction;
    // Trailing bytes must not change the length.
    std::vector<uint8_t> code = row.bytes;
    // Eight bytes of int3 follow the instruction. For push ebp the decoder is given 9 bytes and
    // must still answer 1.
    code.insert(code.end(), 8, 0xCC);
    // An assertion, since the length means nothing after a refusal; it ends the test at the first
    // row that fails to decode.
    ASSERT_TRUE(decodeInstruction(code.data(), code.size(), instruction)) << row.what;
    EXPECT_EQ(instruction.length, row.bytes.size()) << row.what;
    // And with exactly its own bytes available it still decodes.
    EXPECT_TRUE(decodeInstruction(row.bytes.data(), row.bytes.size(), instruction)) << row.what;
  }
}

// Checks how an instruction passes control on, apart from its length: the kind of relative branch,
// the size of its immediate, and whether execution can reach the next instruction.
TEST(X86Decoder, MarksBranchesAndTheEndOfFlow) {
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    // Set for branches whose target is a displacement from the next instruction. Jumps and calls
    // through a register or memory are None, even though they transfer control.
    BranchKind branch;
    // In bytes; for a relative branch this is its displacement, 1 or 4 here. The four address
    // bytes of jmp [abs] belong to its ModRM operand, so that row expects 0.
    uint8_t immediateSize;
    // True for jumps and returns, direct or indirect. Calls come back and conditional branches may
    // fall through, so they expect false.
    bool endsFlow;
  };
  // FF 25 and FF 15 share an opcode and differ in the reg field of ModRM: 4 is a jump and ends the
  // flow, 2 is a call and does not. The decoder therefore cannot settle endsFlow from the opcode
  // alone.
  const Row rows[] = {
      {"jz rel8", {0x74, 0x10}, BranchKind::Conditional, 1, false},
      {"jl rel32", {0x0F, 0x8C, 0, 1, 0, 0}, BranchKind::Conditional, 4, false},
      {"jmp rel8", {0xEB, 0x10}, BranchKind::Jump, 1, true},
      {"jmp rel32", {0xE9, 0, 1, 0, 0}, BranchKind::Jump, 4, true},
      {"call rel32", {0xE8, 0, 1, 0, 0}, BranchKind::Call, 4, false},
      {"loop rel8", {0xE2, 0xFE}, BranchKind::CountLoop, 1, false},
      {"jecxz rel8", {0xE3, 0x02}, BranchKind::CountLoop, 1, false},
      {"ret", {0xC3}, BranchKind::None, 0, true},
      {"ret imm16", {0xC2, 0x04, 0x00}, BranchKind::None, 2, true},
      {"jmp [abs]", {0xFF, 0x25, 0, 0x30, 0x40, 0}, BranchKind::None, 0, true},
      {"jmp eax", {0xFF, 0xE0}, BranchKind::None, 0, true},
      {"call [abs]", {0xFF, 0x15, 0, 0x30, 0x40, 0}, BranchKind::None, 0, false},
      {"mov edi, edi", {0x8B, 0xFF}, BranchKind::None, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Instruction instruction;
    ASSERT_TRUE(decodeInstruction(row.bytes.data(), row.bytes.size(), instruction));
    EXPECT_EQ(instruction.length, row.bytes.size());
    // The cast prints the first byte as a number; a uint8_t would be streamed as a character. A
    // failing jz row shows 116, which is 0x74.
    EXPECT_EQ(instruction.branch, row.branch) << int(row.bytes[0]);
    EXPECT_EQ(instruction.immediateSize, row.immediateSize) << int(row.bytes[0]);
    EXPECT_EQ(instruction.endsFlow, row.endsFlow) << int(row.bytes[0]);
  }
}

// A refusal is a false result, wanted both for encodings outside the decoder's set and for input
// that stops before the instruction does.
TEST(X86Decoder, RefusesWhatItDoesNotKnowOrCannotSee) {
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // C4, C5 and 62 are also les, lds and bound in 32-bit code, but those need a memory operand; a
  // next byte with its top two bits set (E2, F8, F1) marks the vector prefix. The truncated rows
  // stop inside a known form: 68 needs 5 bytes and gets 3. The long row is 15 prefixes and a nop,
  // 16 bytes, one above the x86 limit.
  const Row rows[] = {
      {"int1", {0xF1, 0x90}},
      {"salc", {0xD6, 0x90}},
      {"far jmp ptr16:32", {0xEA, 0, 0, 0, 0, 0x08, 0}},
      {"far call ptr16:32", {0x9A, 0, 0, 0, 0, 0x08, 0}},
      {"VEX prefix (C4 with a register ModRM)", {0xC4, 0xE2, 0x79, 0x18, 0x00}},
      {"VEX prefix (C5)", {0xC5, 0xF8, 0x77}},
      {"EVEX prefix (62)", {0x62, 0xF1, 0x7C, 0x48, 0x10, 0x00}},
      {"syscall", {0x0F, 0x05}},
      {"FF /7", {0xFF, 0xF8}},
      {"FE /2", {0xFE, 0xD0}},
      {"C7 /1", {0xC7, 0xC8, 0, 0, 0, 0}},
      {"truncated ModRM", {0x8B}},
      {"truncated SIB", {0x8B, 0x04}},
      {"truncated displacement", {0x8B, 0x85, 0x00, 0xFF}},
      {"truncated immediate", {0x68, 0x78, 0x56}},
      {"truncated two-byte opcode", {0x0F}},
      {"only prefixes", {0x66, 0x66}},
      {"longer than 15 bytes",
       {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x90}},
      {"nothing", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Instruction instruction;
    // The last row has size 0 and its data() may be null, so the size must be checked before the
    // first byte is read. The check is an expectation, so later rows still run after a failure.
    EXPECT_FALSE(decodeInstruction(row.bytes.data(), row.bytes.size(), instruction)) << row.what;
  }
}

}  // namespace
