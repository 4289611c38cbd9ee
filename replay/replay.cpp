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

void truncateInputs(Replay& replay, int32_t frame) {
  auto& inputs = replay.inputs;
  inputs.erase(std::remove_if(inputs.begin(), inputs.end(),
                              [frame](const Input& input) { return input.frame >= frame; }),
               inputs.end());
}
