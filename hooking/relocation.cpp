#include "hooking/relocation.h"

#include <cstring>

#include "hooking/x86_decoder.h"

namespace {

constexpr uint8_t noOffset = 0xFF;

int32_t readDisplacement(const uint8_t* field, size_t size) {
  if (size == 1) return static_cast<int8_t>(field[0]);
  int32_t value;
  std::memcpy(&value, field, 4);
  return value;
}

void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// Appends an instruction with a rel32 field to dest, given the address it runs at.
void emitRel32(Relocation& out, uint32_t trampolineAddress, const uint8_t* opcode, size_t opcodeSize,
               uint32_t destination) {
  uint8_t* at = out.code + out.size;
  std::memcpy(at, opcode, opcodeSize);
  const uint32_t next = trampolineAddress + out.size + opcodeSize + 4;
  put32(at + opcodeSize, destination - next);  // modulo 2^32: every 32-bit address is in reach
  out.size = static_cast<uint8_t>(out.size + opcodeSize + 4);
}

}  // namespace

RelocationStatus relocatePrologue(const uint8_t* code, size_t available, uint32_t codeAddress,
                                  uint32_t trampolineAddress, Relocation& out) {
  out = Relocation{};
  out.jumpBackOffset = noOffset;
  out.callJumpOffset = noOffset;
  uint32_t destinations[relocatedInstructionMax];
  int destinationCount = 0;
  size_t offset = 0;
  bool flowEnded = false;

  while (offset < hookJumpSize) {
    if (flowEnded) return RelocationStatus::TooShort;
    Instruction instruction;
    if (!decodeInstruction(code + offset, available - offset, instruction)) return RelocationStatus::UnknownInstruction;
    const uint8_t* bytes = code + offset;
    const uint32_t address = codeAddress + static_cast<uint32_t>(offset);
    out.oldOffsets[out.instructionCount] = static_cast<uint8_t>(offset);
    out.newOffsets[out.instructionCount] = out.size;
    ++out.instructionCount;

    if (instruction.branch == BranchKind::None) {
      std::memcpy(out.code + out.size, bytes, instruction.length);
      out.size = static_cast<uint8_t>(out.size + instruction.length);
    } else {
      if (instruction.branch == BranchKind::CountLoop || instruction.operandSize16 || instruction.addressSize16)
        return RelocationStatus::Unmovable;
      const uint32_t next = address + instruction.length;
      const uint32_t destination =
          next + static_cast<uint32_t>(readDisplacement(bytes + instruction.length - instruction.immediateSize,
                                                        instruction.immediateSize));
      destinations[destinationCount++] = destination;
      if (instruction.branch == BranchKind::Call) {
        // 68 imm32: push the original return address, so that the callee returns into the
        // target's own code (and code that reads its return address, as PIC thunks do, sees
        // the address it expects); then E9 rel32: jmp to the callee.
        out.code[out.size] = 0x68;
        put32(out.code + out.size + 1, next);
        out.size = static_cast<uint8_t>(out.size + 5);
        out.callJumpOffset = out.size;
        out.callDestination = destination;
        const uint8_t jump[] = {0xE9};
        emitRel32(out, trampolineAddress, jump, 1, destination);
        flowEnded = true;
      } else if (instruction.branch == BranchKind::Jump) {
        const uint8_t jump[] = {0xE9};  // EB rel8 and E9 rel32 both become E9 rel32
        emitRel32(out, trampolineAddress, jump, 1, destination);
      } else {
        // 7x rel8 and 0F 8x rel32 both become 0F 8x rel32 with the same condition.
        const uint8_t condition = instruction.opcode & 0x0F;
        const uint8_t jcc[] = {0x0F, static_cast<uint8_t>(0x80 | condition)};
        emitRel32(out, trampolineAddress, jcc, 2, destination);
      }
    }
    if (instruction.endsFlow) flowEnded = true;
    offset += instruction.length;
  }

  // A branch that leads back into the moved bytes would land on the hook's jump or inside it.
  for (int i = 0; i < destinationCount; ++i)
    if (destinations[i] - codeAddress < offset) return RelocationStatus::BranchIntoCopied;

  out.copiedLength = static_cast<uint8_t>(offset);
  if (!flowEnded) {
    out.jumpBackOffset = out.size;
    const uint8_t jump[] = {0xE9};
    emitRel32(out, trampolineAddress, jump, 1, codeAddress + static_cast<uint32_t>(offset));
  }
  return RelocationStatus::Ok;
}

// The rule of both moves: a thread is never moved to a place from which it could run the
// replacement again, or skip it.
// A call takes the replacement or the original at the target's first byte, by what is written
// there when the call runs it, and nowhere else. A thread on that byte has not chosen yet;
// anywhere else among the moved instructions it has: inside the target's overwritten bytes
// (there only while the hook is disabled) it runs the original, and in the trampoline it runs
// the original too, called there by the replacement (which has begun) or directly. A move keeps
// a thread on its side of that choice:
//  - enabling, a thread on the first byte stays there: it takes the jump as a later call
//    would. Moved to the trampoline's start, it would skip the replacement.
//  - disabling, a thread on the trampoline's first instruction stays in the trampoline. Moved
//    to the target's first byte it would stand before the choice again, and an enable that held
//    it there before it ran an instruction would send it into the replacement a second time.
//    Trampolines live as long as the process, so staying is always safe.
// Every other move goes to the same instruction (past the first) or to where the thread's next
// jump leads, and nothing the trampoline runs leads back to the first byte: relocatePrologue
// refuses a branch into the moved bytes, and the jump back leads past them.
uint32_t ipIntoTrampoline(const Relocation& relocation, uint32_t codeAddress, uint32_t trampolineAddress, uint32_t ip) {
  for (int i = 1; i < relocation.instructionCount; ++i)
    if (ip == codeAddress + relocation.oldOffsets[i]) return trampolineAddress + relocation.newOffsets[i];
  return ip;
}

uint32_t ipOutOfTrampoline(const Relocation& relocation, uint32_t codeAddress, uint32_t trampolineAddress,
                           uint32_t ip) {
  for (int i = 1; i < relocation.instructionCount; ++i)
    if (ip == trampolineAddress + relocation.newOffsets[i]) return codeAddress + relocation.oldOffsets[i];
  if (relocation.jumpBackOffset != noOffset && ip == trampolineAddress + relocation.jumpBackOffset)
    return codeAddress + relocation.copiedLength;
  if (relocation.callJumpOffset != noOffset && ip == trampolineAddress + relocation.callJumpOffset)
    return relocation.callDestination;  // the return address is pushed already
  return ip;
}
