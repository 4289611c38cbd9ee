#include "tools/input_sequence.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/os_memory.h"
#include "tools/player_numbers.h"

size_t inputCount(const ReplayDocument& document) {
  return document.replay.inputs.size() + document.otherInputs.size();
}

InputsBuilder::InputsBuilder(bool positionsTimed, size_t count) : positions(positionsTimed) {
  Replay room;
  reserveInputs(room, count, osAdviseFreshBlock);
  inputs = std::move(room.inputs);
}

void InputsBuilder::take(const InputCursor& at, double by, bool keepExtra) {
  SequenceInput input = at.current();
  if (!keepExtra && input.extra) {
    droppedExtras.push_back({at.index(), *input.extra});
    input.extra = nullptr;
  }
  if (!moveInput(input, by, positions))
    throw std::runtime_error(at.document->path + ": " + describeInput(input, at.index(), false) +
                             " would move to frame " + std::to_string(static_cast<int64_t>(input.frame + by)) +
                             ", past what a frame can count (32 bits)");
  add(input);
}

void InputsBuilder::add(const SequenceInput& input) {
  if (input.extra) inputExtras.push_back({inputs.size() + otherInputs.size(), *input.extra});
  if (input.button == gdrJumpButton) {
    inputs.push_back(makeInput(input.frame, input.pressed, input.playerFlag));
    setFloatFromBits(inputs.back().xPosition, input.xBits);
    return;
  }
  otherInputs.push_back(
      {static_cast<uint32_t>(inputs.size()), input.frame, 0.0f, input.button, !input.playerFlag, input.pressed});
  setFloatFromBits(otherInputs.back().xPosition, input.xBits);
}

void InputsBuilder::moveInto(ReplayDocument& document) {
  document.replay.inputs = std::move(inputs);
  document.replay.framesInOrder = 0;
  document.otherInputs = std::move(otherInputs);
  document.inputExtras = std::move(inputExtras);
}

std::string describeInput(const SequenceInput& input, size_t index, bool positions) {
  // Appended piece by piece: GCC 12 at -O3 warns, wrongly, that a literal + a number's text overlaps.
  std::string text("the player ");
  text += static_cast<char>('0' + playerNumberOf(input.playerFlag));
  text += input.pressed ? " press" : " release";
  if (input.button != gdrJumpButton) text += " of button " + std::to_string(input.button);
  if (positions) {
    float x;
    setFloatFromBits(x, input.xBits);
    char number[32];
    text += " at x " + std::string(number, std::to_chars(number, number + sizeof number, x).ptr);
  } else {
    text += " at frame " + std::to_string(input.frame);
  }
  return text + " (input " + std::to_string(index) + ")";
}
