#pragma once
// The edits of dava-replay on replays of any format: merge two replays' players, splice two
// replays at a time, cut a range out, shift inputs, retime to another frame rate.
//
// Times are frames, or x positions in a position replay (.dava, or GDR holding positions). Each
// edit changes a document in place (the first of two), keeping its header and, for GDR, its
// other fields; the result is written by writeReplayAs. Every input keeps its button and another
// writer's data. An edit that makes no sense for the replays given throws std::runtime_error
// ("PATH: reason"), an argument that is no value of its kind std::invalid_argument (naming the
// option); either way before anything is written. What the user should know of the result goes
// to `warnings`; each edit returns a summary of what it did ("cut from frame 100 up to ...").
#include <optional>
#include <string>
#include <vector>

#include "tools/replay_document.h"

using EditWarnings = std::vector<std::string>;

// Player one's inputs from `playerOne` and player two's from `playerTwo`, merged by time (player
// one first at a tie), into `playerOne`. Replays of different frame rates are refused unless
// `retime`, which retimes `playerTwo` to the rate of `playerOne` first.
std::string mergePlayers(ReplayDocument& playerOne, ReplayDocument& playerTwo, bool retime, EditWarnings& warnings);

// `first`'s inputs before time `at`, then `second`'s from `at` on, into `first`; `retime` as for
// mergePlayers. Where a player's button is held just before `at` in `first` and not in `second`
// (or the other way round), an input at `at` makes it as in `second`, with a warning.
std::string spliceReplays(ReplayDocument& first, ReplayDocument& second, double at, bool retime,
                          EditWarnings& warnings);

// Drops the inputs from time `from` up to `to` (not included); later inputs move up by
// to - from. A button held across the gap is made as it was at `to`, as a splice does.
std::string cutRange(ReplayDocument& document, double from, double to, EditWarnings& warnings);

// Moves every input, or only those of the player whose playerFlag is given, by `by` (either
// sign); the two players' inputs are merged by time again (the earlier input first at a tie).
std::string shiftInputs(ReplayDocument& document, double by, std::optional<bool> playerFlag);

// Sets the frame interval to 1 / framesPerSecond (the bot's FPS setting; the speed stays) and
// each frame to the nearest of the new step (halves away from zero), with a warning that names
// the inputs that land on the frame of their player's input before them.
std::string retimeReplay(ReplayDocument& document, double framesPerSecond, EditWarnings& warnings);
