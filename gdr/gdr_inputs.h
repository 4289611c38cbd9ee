#pragma once
// The codecs' view of a GdrReplay's inputs: jump inputs and those of other buttons together, in
// the order they were read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "gdr/gdr_replay.h"
#include "platform/os_memory.h"

struct GdrInput {
  int32_t frame;
  uint32_t xBits;  // the x position's bits
  uint8_t button;
  bool playerTwo;  // GDR's "2p": the player's index (replay/replay.h) as a truth value
  bool down;
};

inline GdrInput gdrInputOf(const Input& input) {
  return {input.frame, bitsOfFloat(input.xPosition), static_cast<uint8_t>(gdrJumpButton),
          playerIndex(input.playerFlag) == 1, input.pressed};
}

inline GdrInput gdrInputOf(const GdrOtherInput& input) {
  return {input.frame, bitsOfFloat(input.xPosition), input.button, input.playerTwo, input.down};
}

// Calls visit(const GdrInput&) for every input in order.
template <typename Visit>
void forEachGdrInput(const GdrReplay& gdr, Visit&& visit) {
  const auto& inputs = gdr.replay.inputs;
  const auto& others = gdr.otherInputs;
  size_t other = 0;
  for (size_t i = 0; i <= inputs.size(); ++i) {
    for (; other < others.size() && others[other].before <= i; ++other) visit(gdrInputOf(others[other]));
    if (i < inputs.size()) visit(gdrInputOf(inputs[i]));
  }
}

// Adds one input read from a file: a jump input to the Replay, any other to otherInputs; and
// another writer's data in it, if any, to inputExtras.
inline void addGdrInput(GdrReplay& gdr, const GdrInput& input, std::string_view extra = {}) {
  if (!extra.empty())
    gdr.inputExtras.push_back({gdr.replay.inputs.size() + gdr.otherInputs.size(), std::string(extra)});
  if (input.button == gdrJumpButton) {
    // Grown as push_back grows it (doubling, from 1), but through reserveInputs, so that the
    // system is advised on the new room before it is filled.
    if (const size_t count = gdr.replay.inputs.size(); count == gdr.replay.inputs.capacity())
      reserveInputs(gdr.replay, count == 0 ? 1 : 2 * count, osAdviseFreshBlock);
    gdr.replay.inputs.push_back(makeInput(input.frame, input.down, playerFlagOf(input.playerTwo)));
    setFloatFromBits(gdr.replay.inputs.back().xPosition, input.xBits);
    return;
  }
  gdr.otherInputs.push_back(
      {static_cast<uint32_t>(gdr.replay.inputs.size()), input.frame, 0.0f, input.button, input.playerTwo, input.down});
  setFloatFromBits(gdr.otherInputs.back().xPosition, input.xBits);
}

// Buffers a writer's bytes and hands them to the sink in pieces of about 64 KiB.
struct SinkBuffer {
  ByteSink sink;
  char bytes[1 << 16];
  size_t used = 0;

  explicit SinkBuffer(ByteSink target) : sink(target) {}
  void flush() {
    if (used) sink.put(sink.context, bytes, used);
    used = 0;
  }
  void write(const char* data, size_t size) {
    if (size > sizeof bytes - used) {
      flush();
      if (size > sizeof bytes) {
        sink.put(sink.context, data, size);
        return;
      }
    }
    std::memcpy(bytes + used, data, size);
    used += size;
  }
  // At least `size` bytes of room at the end, to be filled and then counted with `used`.
  char* room(size_t size) {
    if (size > sizeof bytes - used) flush();
    return bytes + used;
  }
  void put(char c) {
    if (used == sizeof bytes) flush();
    bytes[used++] = c;
  }
};
