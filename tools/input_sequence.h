#pragma once
// A document's inputs as one sequence in their order: the jump inputs of its Replay and, where a
// GDR file had them, the inputs of other buttons among them, each with another writer's data
// when it has some. The edits read documents through InputCursor and make the new lists of
// inputs with InputsBuilder, so that every input keeps its button and its data wherever it goes.
//
// An input's time is its frame, or its x position in a position replay: the edits cut, splice,
// shift and merge by it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tools/replay_document.h"

// One input of the sequence, jump or another button, as the cursor shows it.
struct SequenceInput {
  int32_t frame;
  uint32_t xBits;  // player one's x position's bits (a position replay's time)
  uint8_t button;  // gdrJumpButton for the Replay's inputs
  bool playerFlag;
  bool pressed;
  const std::string* extra;  // another writer's data in it, or nullptr
};

// The time by which a document's inputs are ordered: the frame, or the x position.
inline double timeOf(const SequenceInput& input, bool positions) {
  if (!positions) return input.frame;
  float x;
  setFloatFromBits(x, input.xBits);
  return x;
}

// Whether the document holds jump inputs alone, without another button's inputs or another
// writer's data: then its Replay's list is the whole sequence, and the edits go through it
// directly, a plain copy an input, instead of through InputCursor.
inline bool holdsJumpsAlone(const ReplayDocument& document) {
  return document.otherInputs.empty() && document.inputExtras.empty();
}

// The time of one of the Replay's inputs, as timeOf gives it for the same input.
inline double timeOfJump(const Input& input, bool positions) {
  if (!positions) return input.frame;
  float x;
  std::memcpy(&x, &input.xPosition, 4);
  return x;
}

// Moves the input's time by `by`: its frame by a whole number of frames, or its x by an x
// distance in single precision (a NaN keeps its bits). False, with the input unchanged, when
// the frame would leave the 32-bit range.
inline bool moveInput(SequenceInput& input, double by, bool positions) {
  if (by == 0) return true;
  if (positions) {
    float x;
    setFloatFromBits(x, input.xBits);
    if (!std::isnan(x)) x += static_cast<float>(by);
    input.xBits = bitsOfFloat(x);
    return true;
  }
  const double moved = static_cast<double>(input.frame) + by;
  if (moved < std::numeric_limits<int32_t>::min() || moved > std::numeric_limits<int32_t>::max()) return false;
  input.frame = static_cast<int32_t>(moved);
  return true;
}

// Walks a document's inputs in their order.
struct InputCursor {
  const ReplayDocument* document;
  size_t jump = 0;   // the next of document->replay.inputs
  size_t other = 0;  // the next of document->otherInputs
  size_t extra = 0;  // the next of document->inputExtras

  explicit InputCursor(const ReplayDocument& walked) : document(&walked) {}
  bool atEnd() const { return jump == document->replay.inputs.size() && other == document->otherInputs.size(); }
  size_t index() const { return jump + other; }  // the input's number among all of them
  bool onOther() const { return other < document->otherInputs.size() && document->otherInputs[other].before <= jump; }
  SequenceInput current() const {
    const auto& extras = document->inputExtras;
    const std::string* data = extra < extras.size() && extras[extra].input == index() ? &extras[extra].data : nullptr;
    if (onOther()) {
      const GdrOtherInput& input = document->otherInputs[other];
      return {input.frame, bitsOfFloat(input.xPosition), input.button, playerFlagOf(input.playerTwo), input.down, data};
    }
    const Input& input = document->replay.inputs[jump];
    return {
        input.frame, bitsOfFloat(input.xPosition), static_cast<uint8_t>(gdrJumpButton), input.playerFlag, input.pressed,
        data};
  }
  void next() {
    const auto& extras = document->inputExtras;
    if (extra < extras.size() && extras[extra].input == index()) ++extra;
    ++(onOther() ? other : jump);
  }
};

// The inputs a document holds in all: its jump inputs and those of other buttons.
size_t inputCount(const ReplayDocument& document);

// Builds the lists of inputs of a document from inputs of one or more documents, in the order
// they are added.
struct InputsBuilder {
  std::vector<Input> inputs;
  std::vector<GdrOtherInput> otherInputs;
  std::vector<GdrInputExtra> inputExtras;
  std::vector<GdrInputExtra> droppedExtras;  // the data of inputs taken without it, for a warning
  bool positions;                            // inputs are timed by x (a shift moves x), else by frame

  // Room for `count` inputs of jump, one allocation.
  InputsBuilder(bool positionsTimed, size_t count);
  // Goes on from the document's own lists, which it takes (moveInto gives them back).
  explicit InputsBuilder(ReplayDocument& document);
  // The cursor's current input, its time moved by `by` (a whole number of frames, or an x
  // distance), with its data unless `keepExtra` is false (then kept in droppedExtras). Throws std::runtime_error naming the
  // input, as `document` numbers it, when its frame would leave the 32-bit range.
  void take(const InputCursor& at, double by = 0, bool keepExtra = true);
  // A new input without data of another writer.
  void add(const SequenceInput& input);
  // Moves the lists into the document, in place of its own.
  void moveInto(ReplayDocument& document);
};

// Rewrites a document's lists where they are, input by input in their order: each input read is
// written again (changed or not) or left out, and inputs may be written in between, so long as
// no list is written past the place it is read from (the caller sees to that). No second copy
// of the lists is made.
struct InPlaceRewrite {
  ReplayDocument& document;
  size_t readJump = 0, readOther = 0, readExtra = 0;
  size_t wroteJump = 0, wroteOther = 0, wroteExtra = 0;

  bool atEnd() const { return readJump == document.replay.inputs.size() && readOther == document.otherInputs.size(); }
  // The next input, and in `extra` its data (nullptr when it has none), to pass to write.
  SequenceInput next(std::string*& extra);
  void write(const SequenceInput& input, std::string* extra);
  // Cuts the lists to what was written.
  void finish();
};

// "the player 1 press at frame 120 (input 4)" (at x 12.5 in a position replay), for messages.
std::string describeInput(const SequenceInput& input, size_t index, bool positions);
