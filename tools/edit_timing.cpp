/*
 * Converts and describes the times that the edits work with, which are frames, or x positions in a
 * position replay. timeArgument checks a time from the command line, and timeText and distanceText
 * put one into words. retimeFrames scales inputs and deaths to a new frame rate and then calls
 * setHeader, which keeps the GDR fields in step with the interval and speed. settleDuration relies
 * on that GDR frame rate, so it belongs after any change of header.
 */
#include "tools/edit_timing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "tools/input_sequence.h"

namespace {

constexpr size_t collisionsNamed = 8;  // at most; the rest are counted

// The shortest text of the value; a whole number as its digits ("3000000000", not "3e+09").
std::string shortest(double value) {
  // The bound of 1e18 keeps the cast within 64 bits and turns infinity away; NaN fails the first
  // comparison. Both go to to_chars, as 59.94 does.
  if (value == std::floor(value) && std::fabs(value) < 1e18) return std::to_string(static_cast<int64_t>(value));
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

bool fitsFrame(double frame) {
  return frame >= std::numeric_limits<int32_t>::min() && frame <= std::numeric_limits<int32_t>::max();
}

// The nearest whole number to `value`, halves away from zero, when it fits 32 bits. (Faster than
// std::llround, a call into the C library on 32-bit x86, for the millions of frames of a replay.)
std::optional<int32_t> nearestFrame(double value) {
  // Negated so that NaN is refused as well. The bounds are open because 2147483647.5 would round
  // up to 2147483648, one past the largest frame.
  if (!(value > -2147483648.5 && value < 2147483647.5)) return std::nullopt;
  const int32_t whole = static_cast<int32_t>(value);  // toward zero
  const double rest = value - whole;                  // exact: both lie within a unit
  // 2.5 leaves a rest of 0.5 and becomes 3; -2.5 is cut to -2, leaves -0.5 and becomes -3.
  return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

// An input's last place among those of its player and button, for telling collisions.
struct Previous {
  bool seen = false;
  int32_t frame = 0, retimed = 0;
  size_t index = 0;
  SequenceInput input{};
};

}  // namespace

std::string timeText(double time, bool positions) {
  if (!positions) return "frame " + std::to_string(static_cast<int64_t>(time));
  char text[32];
  // As a float, a position of 0.1 prints as "0.1"; as a double it would show the digits of the
  // float's rounding error.
  return "x " + std::string(text, std::to_chars(text, text + sizeof text, static_cast<float>(time)).ptr);
}

std::string distanceText(double distance, bool positions) {
  if (!positions) return std::to_string(static_cast<int64_t>(distance)) + (distance == 1 ? " frame" : " frames");
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, static_cast<float>(distance)).ptr) + " in x";
}

double timeArgument(const ReplayDocument& document, double value, const char* option) {
  const std::string given = std::string(option) + " " + shortest(value);
  // Has to precede the test for whole numbers, which infinity would pass, being equal to its own
  // floor.
  if (!std::isfinite(value)) throw std::invalid_argument(given + ": not a finite number");
  // Narrowed to single precision, so the caller gets the nearest float to what was typed, not the
  // number itself.
  if (document.replay.positionMode) return static_cast<float>(value);
  if (value != std::floor(value))
    throw std::invalid_argument(given + ": " + document.path + " is timed by frames, which are whole numbers");
  if (!fitsFrame(value)) throw std::invalid_argument(given + ": a frame fits 32 bits");
  return value;
}

bool sameStep(const Replay& a, const Replay& b) {
  // Speed and interval may each differ, as long as the steps they give are exactly equal.
  return replayStep(a.speed, a.frameInterval) == replayStep(b.speed, b.frameInterval);
}

std::string rateText(const Replay& replay) { return shortest(recognisableFrameRate(replay)) + " fps"; }

void setHeader(ReplayDocument& document, float frameInterval, float speed) {
  Replay& replay = document.replay;
  replay.frameInterval = frameInterval;
  replay.speed = speed;
  if (!isGdr(document.format)) return;
  GdrInfo& info = document.gdr;
  info.frameRate = recognisableFrameRate(replay);
  Replay fromRate;
  setHeaderFromFrameRate(fromRate, info.frameRate);
  // The frame rate is turned back into a header and compared bit by bit, which shows whether the
  // rate alone is enough to restore this interval and speed.
  const bool rateSays = bitsOfFloat(fromRate.frameInterval) == bitsOfFloat(frameInterval) &&
                        bitsOfFloat(fromRate.speed) == bitsOfFloat(speed);
  // An exact header is added when the rate is not enough. One that is already there is renewed
  // even if it is, since its old values would contradict the new header.
  if (info.exact || !rateSays)
    info.exact = GdrExactHeader{replay.positionMode, bitsOfFloat(frameInterval), bitsOfFloat(speed)};
  document.exactHeader = info.exact.has_value();
}

// Changes the document as it goes: when an input or a death does not fit, those before it have
// already moved, so the caller must drop the document after an exception.
void retimeFrames(ReplayDocument& document, float frameInterval, float speed, std::vector<std::string>& warnings) {
  Replay target;
  target.frameInterval = frameInterval;
  target.speed = speed;
  const bool positions = document.replay.positionMode;
  const double from = recognisableFrameRate(document.replay), to = recognisableFrameRate(target);

  // One pass in the inputs' order: each new frame checked, the collisions found (each player and
  // button has its own run of presses and releases), and the frame set where it is.
  std::vector<Previous> previous(2 * 256);
  std::string named;
  size_t collisions = 0;
  // Each input, numbered among all of them, and its frame, set where it is.
  const auto retime = [&](const SequenceInput& input, size_t index, int32_t& frameOfInput) {
    // Multiplied before dividing: from 240 to 60 fps, frame 10 gives 600 / 240 = 2.5 and goes to
    // 3.
    const double exact = static_cast<double>(input.frame) * to / from;
    const std::optional<int32_t> frame = nearestFrame(exact);
    if (!frame)
      throw std::runtime_error(document.path + ": " + describeInput(input, index, false) + " would move to frame " +
                               shortest(std::round(exact)) + ", past what a frame can count (32 bits)");
    Previous& before = previous[256 * playerIndex(input.playerFlag) + input.button];
    // Frames 10 and 11 both go to 3 from 240 to 60 fps, which is a collision; two inputs that
    // already shared a frame are not. The count stands last in the condition, so it rises for
    // collisions alone, including those past the eighth, which are not named.
    if (!positions && before.seen && before.retimed == *frame && before.frame != input.frame &&
        collisions++ < collisionsNamed)
      named += std::string(named.empty() ? "" : "; ") + describeInput(input, index, false) + " lands on frame " +
               std::to_string(*frame) + " with " + describeInput(before.input, before.index, false);
    before = {true, input.frame, *frame, index, input};
    frameOfInput = *frame;
  };
  // With jumps alone the one vector is the whole sequence and i is the input's number. Otherwise
  // the cursor walks both vectors, and onOther tells which of them holds the frame to set.
  if (holdsJumpsAlone(document)) {
    std::vector<Input>& inputs = document.replay.inputs;
    for (size_t i = 0; i < inputs.size(); ++i)
      retime({inputs[i].frame, bitsOfFloat(inputs[i].xPosition), static_cast<uint8_t>(gdrJumpButton),
              inputs[i].playerFlag, inputs[i].pressed, nullptr},
             i, inputs[i].frame);
  } else {
    for (InputCursor at(document); !at.atEnd(); at.next())
      retime(at.current(), at.index(),
             at.onOther() ? document.otherInputs[at.other].frame : document.replay.inputs[at.jump].frame);
  }
  // With 11 collisions, 8 are named and "and 3 more" follows.
  if (collisions > collisionsNamed) named += "; and " + std::to_string(collisions - collisionsNamed) + " more";
  if (collisions)
    warnings.push_back(document.path + ": retimed from " + rateText(document.replay) + " to " + rateText(target) +
                       ", " + std::to_string(collisions) + (collisions == 1 ? " input lands" : " inputs land") +
                       " on the frame of their player's input before them: " + named);

  for (int64_t& death : document.gdr.deaths) {
    const double moved = static_cast<double>(death) * to / from;
    // 9.2e18 lies just below the largest 64-bit value, so llround cannot overflow; the negated
    // test refuses NaN too.
    if (!(std::fabs(moved) < 9.2e18))
      throw std::runtime_error(document.path + ": the death at frame " + std::to_string(death) +
                               " would move past what a frame can count (64 bits)");
    death = std::llround(moved);
  }
  document.replay.framesInOrder = 0;
  // Left to the end because the rates and the warning above are taken from the old header.
  setHeader(document, frameInterval, speed);
}

void settleDuration(ReplayDocument& document) {
  if (!isGdr(document.format) || document.replay.positionMode) return;
  // Starting from 0 gives a replay without inputs, or with negative frames alone, a duration of 0.
  int32_t last = 0;
  if (holdsJumpsAlone(document))
    for (const Input& input : document.replay.inputs) last = std::max(last, input.frame);
  else
    for (InputCursor at(document); !at.atEnd(); at.next()) last = std::max(last, at.current().frame);
  // A last input at frame 2400 with 240 fps gives 10 seconds.
  document.gdr.duration = last / document.gdr.frameRate;
}
