/*
 * Makes one action for each input, in the same order, with no sorting, merging or dropping.
 */
#include "clicks/input_actions.h"

std::vector<ClickAction> clickActionsOf(const Input* inputs, size_t count) {
  std::vector<ClickAction> actions;
  actions.reserve(count);
  for (size_t i = 0; i < count; ++i)
    actions.push_back({inputs[i].frame, static_cast<uint8_t>(playerIndex(inputs[i].playerFlag)), inputs[i].pressed});
  return actions;
}
