// libFuzzer target for the instruction decoder and the prologue relocation: arbitrary bytes as a
// function's first bytes, at an address taken from the input. The buffer is exactly the input,
// so AddressSanitizer reports any read past it; the checks below hold for every input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hooking/relocation.h"
#include "hooking/x86_decoder.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t codeAddress, trampolineAddress;
  std::memcpy(&codeAddress, data, 4);
  std::memcpy(&trampolineAddress, data + 4, 4);
  data += 8;
  size -= 8;

  Instruction instruction;
  if (decodeInstruction(data, size, instruction))
    check(instruction.length >= 1 && instruction.length <= 15 && instruction.length <= size);

  Relocation relocation;
  if (relocatePrologue(data, size, codeAddress, trampolineAddress, relocation) != RelocationStatus::Ok) return 0;
  check(relocation.copiedLength >= hookJumpSize && relocation.copiedLength <= size);
  check(relocation.size <= relocatedCodeMax);
  check(relocation.instructionCount >= 1 && relocation.instructionCount <= relocatedInstructionMax);
  // The moved instructions tile the copied bytes, in order, and map back one to one.
  size_t offset = 0;
  for (int i = 0; i < relocation.instructionCount; ++i) {
    check(relocation.oldOffsets[i] == offset);
    check(decodeInstruction(data + offset, size - offset, instruction));
    if (instruction.branch == BranchKind::None)
      check(std::memcmp(relocation.code + relocation.newOffsets[i], data + offset, instruction.length) == 0);
    // Past the first: back to the same instruction. The first stays in the trampoline (a thread
    // moved onto the target's first byte could run the replacement a second time).
    const uint32_t inTrampoline = trampolineAddress + relocation.newOffsets[i];
    check(ipOutOfTrampoline(relocation, codeAddress, trampolineAddress, inTrampoline) ==
          (i == 0 ? inTrampoline : static_cast<uint32_t>(codeAddress + offset)));
    offset += instruction.length;
  }
  check(offset == relocation.copiedLength);
  // A thread on the target's first byte is never moved, and none is moved onto it.
  check(ipIntoTrampoline(relocation, codeAddress, trampolineAddress, codeAddress) == codeAddress);
  // The trampoline's own code decodes into whole instructions.
  size_t at = 0;
  while (at < relocation.size) {
    const uint32_t ip = trampolineAddress + static_cast<uint32_t>(at);
    check(ip == codeAddress || ipOutOfTrampoline(relocation, codeAddress, trampolineAddress, ip) != codeAddress);
    check(decodeInstruction(relocation.code + at, relocation.size - at, instruction));
    at += instruction.length;
  }
  check(at == relocation.size);
  return 0;
}
