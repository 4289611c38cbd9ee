/*
 * Turns the separate lists of jump inputs, other buttons' inputs and extra data into one sequence
 * and back. An other input is placed by how many jumps come before it, and extra data by its
 * input's number among all inputs, so both must be counted anew whenever inputs are added, moved
 * or left out. InputsBuilder does this into new lists, while InPlaceRewrite keeps separate read
 * and write counts over the same lists.
 */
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
  // reserveInputs works on a Replay, so a temporary one gets the room; moving its vector out keeps
  // the allocation.
  Replay room;
  reserveInputs(room, count, osAdviseFreshBlock);
  inputs = std::move(room.inputs);
}

InputsBuilder::InputsBuilder(ReplayDocument& document)
    : inputs(std::move(document.replay.inputs)),
      otherInputs(std::move(document.otherInputs)),
      inputExtras(std::move(document.inputExtras)),
      positions(document.replay.positionMode) {}

void InputsBuilder::take(const InputCursor& at, double by, bool keepExtra) {
  SequenceInput input = at.current();
  if (!keepExtra && input.extra) {
    droppedExtras.push_back({at.index(), *input.extra});
    input.extra = nullptr;
  }
  // A failed move leaves the input unchanged, so the message can give both frames: 2147483647
  // moved by 1 is reported as going to 2147483648. Only frames can fail, hence the false passed to
  // describeInput.
  if (!moveInput(input, by, positions))
    throw std::runtime_error(at.document->path + ": " + describeInput(input, at.index(), false) +
                             " would move to frame " + std::to_string(static_cast<int64_t>(input.frame + by)) +
                             ", past what a frame can count (32 bits)");
  add(input);
}

void InputsBuilder::add(const SequenceInput& input) {
  // Must run before the input joins its list, as the sum is then its own number: after 3 jumps and
  // 1 other input, the data is filed under 4.
  if (input.extra) inputExtras.push_back({inputs.size() + otherInputs.size(), *input.extra});
  if (input.button == gdrJumpButton) {
    inputs.push_back(makeInput(input.frame, input.pressed, input.playerFlag));
    setFloatFromBits(inputs.back().xPosition, input.xBits);
    return;
  }
  // The jumps so far become its place: added after two jumps it stores 2, and a cursor shows it
  // once it has passed both.
  otherInputs.push_back({static_cast<uint32_t>(inputs.size()), input.frame, 0.0f, input.button,
                         playerIndex(input.playerFlag) == 1, input.pressed});
  setFloatFromBits(otherInputs.back().xPosition, input.xBits);
}

void InputsBuilder::moveInto(ReplayDocument& document) {
  document.replay.inputs = std::move(inputs);
  // Whatever was recorded about the old list's order need not hold for the new one.
  document.replay.framesInOrder = 0;
  document.otherInputs = std::move(otherInputs);
  document.inputExtras = std::move(inputExtras);
}

SequenceInput InPlaceRewrite::next(std::string*& extra) {
  std::vector<GdrInputExtra>& extras = document.inputExtras;
  // Looked up before either read count advances, since their sum is the number of the input about
  // to be returned.
  extra = readExtra < extras.size() && extras[readExtra].input == readJump + readOther ? &extras[readExtra++].data
                                                                                       : nullptr;
  const std::vector<GdrOtherInput>& others = document.otherInputs;
  if (readOther < others.size() && others[readOther].before <= readJump) {
    const GdrOtherInput& read = others[readOther++];
    // The data travels through the extra pointer instead of this field, because write needs a
    // string it can move from.
    return {read.frame, bitsOfFloat(read.xPosition), read.button, playerFlagOf(read.playerTwo), read.down, nullptr};
  }
  const Input& read = document.replay.inputs[readJump++];
  return {read.frame, bitsOfFloat(read.xPosition), static_cast<uint8_t>(gdrJumpButton), read.playerFlag, read.pressed,
          nullptr};
}

void InPlaceRewrite::write(const SequenceInput& input, std::string* extra) {
  // The temporary takes the string before the slot is assigned, so the data survives even when it
  // is read from and written to the same element.
  if (extra) document.inputExtras[wroteExtra++] = {wroteJump + wroteOther, std::move(*extra)};
  if (input.button == gdrJumpButton) {
    Input& kept = document.replay.inputs[wroteJump++];
    kept = makeInput(input.frame, input.pressed, input.playerFlag);
    setFloatFromBits(kept.xPosition, input.xBits);
    return;
  }
  GdrOtherInput& kept = document.otherInputs[wroteOther++];
  // Stored against the jumps written, not read: if one of three earlier jumps was left out, 3
  // becomes 2.
  kept = {static_cast<uint32_t>(wroteJump),   input.frame,  0.0f, input.button,
          playerIndex(input.playerFlag) == 1, input.pressed};
  setFloatFromBits(kept.xPosition, input.xBits);
}

// Belongs after the last input was read: those still unread lie beyond the written counts and
// would be cut off too.
void InPlaceRewrite::finish() {
  document.replay.inputs.resize(wroteJump);
  document.otherInputs.resize(wroteOther);
  document.inputExtras.resize(wroteExtra);
  document.replay.framesInOrder = 0;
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
    // to_chars writes no terminating zero, so the string ends at the pointer it returns. It gives
    // the shortest text that reads back as the same float, such as 12.5, well within 32
    // characters.
    text += " at x " + std::string(number, std::to_chars(number, number + sizeof number, x).ptr);
  } else {
    text += " at frame " + std::to_string(input.frame);
  }
  return text + " (input " + std::to_string(index) + ")";
}
