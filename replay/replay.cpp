/*
 * Makes single inputs, checks the numbers that time a replay, and grows or cuts its input list.
 * Each cut leaves framesInOrder matching the inputs that remain, so the next one can start from
 * there.
 */
#include "replay/replay.h"

#include <algorithm>

Input makeInput(int32_t frame, bool pressed, bool playerFlag, float xPosition) {
  Input input{};
  input.frame = frame;
  input.xPosition = xPosition;
  input.reserved = 1;
  input.pressed = pressed;
  input.playerFlag = playerFlag;
  return input;
}

std::optional<ReplayTimingFault> replayTimingFault(const Replay& replay) {
  // The step comes last because two usable factors can still overflow: 1e30 times 1e30 is infinite
  // in a float.
  const ReplayTimingFault numbers[] = {{"frame interval", replay.frameInterval},
                                       {"speed", replay.speed},
                                       {"time step", replayStep(replay.speed, replay.frameInterval)}};
  for (const ReplayTimingFault& number : numbers)
    if (!usableStep(number.value)) return number;
  return std::nullopt;
}

void reserveInputs(Replay& replay, size_t count, FreshBlockAdvice advise) {
  std::vector<Input>& inputs = replay.inputs;
  if (count <= inputs.capacity()) return;
  if (!advise || inputs.empty()) {
    // Allocation alone writes nothing to the room, so the advice still comes first.
    inputs.reserve(count);
    if (advise) advise(inputs.data(), count * sizeof(Input));
    return;
  }
  // Reserving in place would move the inputs before the advice, so a second vector is advised,
  // filled and swapped in.
  std::vector<Input> room;
  room.reserve(count);
  advise(room.data(), count * sizeof(Input));
  room.insert(room.end(), inputs.begin(), inputs.end());
  inputs.swap(room);
}

void truncateInputs(Replay& replay, int32_t frame) {
  auto& inputs = replay.inputs;
  const auto byFrame = [](const Input& a, const Input& b) { return a.frame < b.frame; };
  // The ordered run grows over what was appended since the last time.
  size_t ordered = std::min(replay.framesInOrder, inputs.size());
  // Starting at 1 keeps ordered - 1 from wrapping below zero.
  if (ordered == 0 && !inputs.empty()) ordered = 1;
  while (ordered < inputs.size() && !byFrame(inputs[ordered], inputs[ordered - 1])) ++ordered;
  if (ordered == inputs.size()) {
    // Only the frame of cut is compared: frames 3, 5, 5, 9 cut at 5 leave 3.
    const Input cut = makeInput(frame, false, false);
    inputs.erase(std::lower_bound(inputs.begin(), inputs.end(), cut, byFrame), inputs.end());
    replay.framesInOrder = inputs.size();
    return;
  }
  inputs.erase(
      std::remove_if(inputs.begin(), inputs.end(), [frame](const Input& input) { return input.frame >= frame; }),
      inputs.end());
  // Removal can lengthen the ordered run: frames 4, 9, 6 cut at 8 leave 4, 6, a run of 2.
  replay.framesInOrder =
      static_cast<size_t>(std::is_sorted_until(inputs.begin(), inputs.end(), byFrame) - inputs.begin());
}
