#pragma once
// The replay model's inputs as the click track's actions, for the tool's `clicks` command and the
// bot's render alike: each press or release at its frame, by the player it is of.
#include <cstddef>
#include <vector>

#include "clicks/click_track.h"
#include "replay/replay.h"

std::vector<ClickAction> clickActionsOf(const Input* inputs, size_t count);
