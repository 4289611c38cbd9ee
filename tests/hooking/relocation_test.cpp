// Real prologues moved into a trampoline: each row gives the target's bytes, the lengths of the
// instructions the decoder must find in them, and the trampoline's expected code. The target
// runs at 0x00401000 and the trampoline at 0x00402000 unless a row says otherwise.
#include "hooking/relocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hooking/x86_decoder.h"

namespace {

constexpr uint32_t codeAt = 0x00401000;
constexpr uint32_t trampolineAt = 0x00402000;

struct PrologueRow {
  const char* what;
  std::vector<uint8_t> bytes;      // the target's first bytes
  std::vector<uint8_t> lengths;    // every instruction in bytes, in order
  uint8_t copiedLength;            // bytes moved
  std::vector<uint8_t> relocated;  // the trampoline's code
};

// Jumps back from the trampoline end: E9 FB EF FF FF = jmp (end - 0x1005), since the trampoline
// lies 0x1000 above the target and the jump's own 5 bytes follow the moved ones.
const PrologueRow prologueRows[] = {
    {"MSVC frame: push ebp; mov ebp, esp; sub esp, 10h",
     {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10},
     {1, 2, 3},
     6,
     {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0xE9, 0xFB, 0xEF, 0xFF, 0xFF}},
    {"hot-patch and Wine prologue: mov edi, edi; push ebp; mov ebp, esp",
     {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08},
     {2, 1, 2, 3},
     5,
     {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xE9, 0xFB, 0xEF, 0xFF, 0xFF}},
    {"Wine QueryPerformanceCounter: mov edi, edi; push ebp; mov ebp, esp; pop ebp; jmp [abs]",
     {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xFF, 0x25, 0x10, 0x20, 0x80, 0x7B},
     {2, 1, 2, 1, 6},
     5,
     {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xE9, 0xFB, 0xEF, 0xFF, 0xFF}},
    {"SEH frame: push -1; push imm32; mov eax, fs:[0]",
     {0x6A, 0xFF, 0x68, 0x78, 0x56, 0x34, 0x12, 0x64, 0xA1, 0x00, 0x00, 0x00, 0x00},
     {2, 5, 6},
     7,
     {0x6A, 0xFF, 0x68, 0x78, 0x56, 0x34, 0x12, 0xE9, 0xFB, 0xEF, 0xFF, 0xFF}},
    {"SEH frame after push ebp; mov ebp, esp",
     {0x55, 0x8B, 0xEC, 0x6A, 0xFF, 0x68, 0x78, 0x56, 0x34, 0x12, 0x64, 0xA1, 0, 0, 0, 0},
     {1, 2, 2, 5, 6},
     5,
     {0x55, 0x8B, 0xEC, 0x6A, 0xFF, 0xE9, 0xFB, 0xEF, 0xFF, 0xFF}},
    {"sub esp, imm32 first",
     {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00, 0x53},
     {6, 1},
     6,
     {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00, 0xE9, 0xFB, 0xEF, 0xFF, 0xFF}},
    {"mov eax, fs:[0] first (segment prefix)",
     {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x50},
     {6, 1},
     6,
     {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00, 0xE9, 0xFB, 0xEF, 0xFF, 0xFF}},
    {"jmp rel32 thunk: the jump is aimed anew, no jump back",
     {0xE9, 0x45, 0x23, 0x00, 0x00},  // to 0x0040334A
     {5},
     5,
     {0xE9, 0x45, 0x13, 0x00, 0x00}},
    {"call rel32 first: push the original return address, then jmp to the callee",
     {0xE8, 0x45, 0x23, 0x00, 0x00, 0xC3},  // call 0x0040334A
     {5, 1},
     5,
     {0x68, 0x05, 0x10, 0x40, 0x00, 0xE9, 0x40, 0x13, 0x00, 0x00}},
    {"jmp [abs] import thunk: moved as it is",
     {0xFF, 0x25, 0x00, 0x30, 0x40, 0x00},
     {6},
     6,
     {0xFF, 0x25, 0x00, 0x30, 0x40, 0x00}},
    {"short jcc becomes a near one: test eax, eax; jz +10h; pop ebp",
     {0x85, 0xC0, 0x74, 0x10, 0x5D},  // jz to 0x00401014
     {2, 2, 1},
     5,
     {0x85, 0xC0, 0x0F, 0x84, 0x0C, 0xF0, 0xFF, 0xFF, 0x5D, 0xE9, 0xF7, 0xEF, 0xFF, 0xFF}},
    {"near jcc first: jnz +200h",
     {0x0F, 0x85, 0x00, 0x02, 0x00, 0x00},  // to 0x00401206
     {6},
     6,
     {0x0F, 0x85, 0x00, 0xF2, 0xFF, 0xFF, 0xE9, 0xFB, 0xEF, 0xFF, 0xFF}},
    {"short jmp after a frame: push ebp; mov ebp, esp; jmp +10h",
     {0x55, 0x8B, 0xEC, 0xEB, 0x10},  // to 0x00401015
     {1, 2, 2},
     5,
     {0x55, 0x8B, 0xEC, 0xE9, 0x0D, 0xF0, 0xFF, 0xFF}},
    {"a branch to the first byte after the moved ones is fine",
     {0x85, 0xC0, 0x74, 0x01, 0x90, 0x90},  // jz to 0x00401005
     {2, 2, 1, 1},
     5,
     {0x85, 0xC0, 0x0F, 0x84, 0xFD, 0xEF, 0xFF, 0xFF, 0x90, 0xE9, 0xF7, 0xEF, 0xFF, 0xFF}},
};

TEST(Relocation, MovesRealProloguesIntoTheTrampoline) {
  for (const PrologueRow& row : prologueRows) {
    SCOPED_TRACE(row.what);
    // The decoder finds exactly the instruction lengths the row states.
    size_t offset = 0;
    for (uint8_t length : row.lengths) {
      Instruction instruction;
      ASSERT_TRUE(decodeInstruction(row.bytes.data() + offset, row.bytes.size() - offset, instruction))
          << row.what << " at " << offset;
      EXPECT_EQ(instruction.length, length) << row.what << " at " << offset;
      offset += instruction.length;
    }
    EXPECT_EQ(offset, row.bytes.size()) << row.what;

    Relocation relocation;
    ASSERT_EQ(relocatePrologue(row.bytes.data(), row.bytes.size(), codeAt, trampolineAt, relocation),
              RelocationStatus::Ok)
        << row.what;
    EXPECT_EQ(relocation.copiedLength, row.copiedLength) << row.what;
    EXPECT_EQ(std::vector<uint8_t>(relocation.code, relocation.code + relocation.size), row.relocated) << row.what;
  }
}

TEST(Relocation, AimsBranchesFromATrampolineBelowTheTarget) {
  // jz +10h at 0x7B801002 runs at 0x00100002 in the trampoline: the same destination.
  const uint8_t bytes[] = {0x85, 0xC0, 0x74, 0x10, 0x5D};
  Relocation relocation;
  ASSERT_EQ(relocatePrologue(bytes, sizeof bytes, 0x7B801000, 0x00100000, relocation), RelocationStatus::Ok);
  int32_t displacement;
  memcpy(&displacement, relocation.code + 4, 4);
  EXPECT_EQ(0x00100008u + static_cast<uint32_t>(displacement), 0x7B801014u);
  memcpy(&displacement, relocation.code + 10, 4);
  EXPECT_EQ(0x0010000Eu + static_cast<uint32_t>(displacement), 0x7B801005u);
}

TEST(Relocation, RefusesWhatCannotBeMoved) {
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    RelocationStatus status;
  };
  const Row rows[] = {
      {"xor eax, eax; ret", {0x33, 0xC0, 0xC3, 0xCC, 0xCC, 0xCC}, RelocationStatus::TooShort},
      {"ret", {0xC3, 0x90, 0x90, 0x90, 0x90}, RelocationStatus::TooShort},
      {"short jmp first", {0xEB, 0x10, 0x90, 0x90, 0x90}, RelocationStatus::TooShort},
      {"fewer than 5 bytes available", {0x55, 0x8B, 0xEC}, RelocationStatus::UnknownInstruction},
      {"jz back to the first byte", {0x85, 0xC0, 0x74, 0xFC, 0x90, 0x90}, RelocationStatus::BranchIntoCopied},
      {"jmp to itself", {0x90, 0x90, 0x90, 0xEB, 0xFE, 0x90}, RelocationStatus::BranchIntoCopied},
      {"jz forward into the moved bytes", {0x74, 0x01, 0x90, 0x8B, 0xEC, 0x90}, RelocationStatus::BranchIntoCopied},
      {"near jcc back into the moved bytes",
       {0x90, 0x0F, 0x84, 0xF9, 0xFF, 0xFF, 0xFF},
       RelocationStatus::BranchIntoCopied},
      {"loop", {0xE2, 0x10, 0x90, 0x90, 0x90, 0x90}, RelocationStatus::Unmovable},
      {"jecxz", {0x55, 0xE3, 0x10, 0x90, 0x90, 0x90}, RelocationStatus::Unmovable},
      {"jmp rel16 (66 prefix)", {0x66, 0xE9, 0x10, 0x00, 0x90, 0x90}, RelocationStatus::Unmovable},
      {"unknown instruction", {0x55, 0xF1, 0x90, 0x90, 0x90, 0x90}, RelocationStatus::UnknownInstruction},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Relocation relocation;
    EXPECT_EQ(relocatePrologue(row.bytes.data(), row.bytes.size(), codeAt, trampolineAt, relocation), row.status)
        << row.what;
  }
}

TEST(Relocation, MovesStoppedThreadsBetweenTargetAndTrampoline) {
  // test eax, eax (0 -> 0); jz (2 -> 2); pop ebp (4 -> 8); jump back at 9.
  const uint8_t bytes[] = {0x85, 0xC0, 0x74, 0x10, 0x5D};
  Relocation r;
  ASSERT_EQ(relocatePrologue(bytes, sizeof bytes, codeAt, trampolineAt, r), RelocationStatus::Ok);
  struct Row {
    const char* what;
    uint32_t ip, into, outOf;
  };
  const Row rows[] = {
      {"the first byte takes the hook's jump", codeAt, codeAt, codeAt},
      {"on the jz: the same offset", codeAt + 2, trampolineAt + 2, codeAt + 2},
      {"on pop ebp: after the widened jz", codeAt + 4, trampolineAt + 8, codeAt + 4},
      {"past the overwritten bytes: untouched", codeAt + 5, codeAt + 5, codeAt + 5},
      {"not an instruction start: never stopped there", codeAt + 1, codeAt + 1, codeAt + 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ipIntoTrampoline(r, codeAt, trampolineAt, row.ip), row.into) << std::hex << row.ip;
  }
  const Row back[] = {
      {"on the moved test, the trampoline's first instruction: stays", trampolineAt, 0, trampolineAt},
      {"on the widened jz: the short one", trampolineAt + 2, 0, codeAt + 2},
      {"on pop ebp: the original one", trampolineAt + 8, 0, codeAt + 4},
      {"the jump back leads past the moved bytes", trampolineAt + 9, 0, codeAt + 5},
      {"beyond the trampoline's code: untouched", trampolineAt + 20, 0, trampolineAt + 20},
  };
  for (const Row& row : back) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ipOutOfTrampoline(r, codeAt, trampolineAt, row.ip), row.outOf) << std::hex << row.ip;
  }

  // A moved call is push + jmp: stopped on the jmp, the thread goes on at the callee.
  const uint8_t call[] = {0xE8, 0x45, 0x23, 0x00, 0x00};
  ASSERT_EQ(relocatePrologue(call, sizeof call, codeAt, trampolineAt, r), RelocationStatus::Ok);
  EXPECT_EQ(ipOutOfTrampoline(r, codeAt, trampolineAt, trampolineAt + 5), 0x0040334Au);
  EXPECT_EQ(ipOutOfTrampoline(r, codeAt, trampolineAt, trampolineAt), trampolineAt);
}

// The rule of every move of a held thread: it is never moved to a place from which it could run
// the replacement again, or skip it. A call takes the replacement or the original at the
// target's first byte only, so no move leads onto that byte from anywhere in the trampoline
// (the thread, called through the replacement, would run it twice), and a thread on it is never
// moved away (it would skip the replacement). Every move past the first byte goes back the way
// it came. Checked for every prologue of the table above.
TEST(Relocation, NoMoveLetsACallRunTheReplacementTwiceOrSkipIt) {
  for (const PrologueRow& row : prologueRows) {
    SCOPED_TRACE(row.what);
    Relocation r;
    ASSERT_EQ(relocatePrologue(row.bytes.data(), row.bytes.size(), codeAt, trampolineAt, r), RelocationStatus::Ok);
    EXPECT_EQ(ipIntoTrampoline(r, codeAt, trampolineAt, codeAt), codeAt) << "enabling moved the first byte's thread";
    // Every instruction of the trampoline, the jump back and a moved call's jump included.
    for (size_t at = 0; at < r.size;) {
      EXPECT_NE(ipOutOfTrampoline(r, codeAt, trampolineAt, trampolineAt + at), codeAt)
          << "disabling moved a thread at trampoline+" << at << " onto the first byte";
      Instruction instruction;
      ASSERT_TRUE(decodeInstruction(r.code + at, r.size - at, instruction));
      at += instruction.length;
    }
    for (int i = 1; i < r.instructionCount; ++i) {
      const uint32_t inTarget = codeAt + r.oldOffsets[i];
      EXPECT_EQ(ipOutOfTrampoline(r, codeAt, trampolineAt, ipIntoTrampoline(r, codeAt, trampolineAt, inTarget)),
                inTarget)
          << "instruction " << i;
    }
  }
}

}  // namespace
