/*
 * Keeps the live player's recording beside the current Replay and joins the two at a take over or
 * at the level's completion. beginLivePlayer settles whether a live player runs and which one;
 * input and restarts then work on livePlayer.recorded while that holds. Joining filters the live
 * player out of the Replay, merges by frame and ends the recording.
 */
#include "core/live_player.h"

#include <algorithm>
#include <iterator>

#include "core/bot_state.h"
#include "core/mended_name.h"
#include "core/replay_operations.h"

LivePlayerState livePlayer;

namespace {

// The inputs of `replay` of the played player (not the live one), of the first `count`.
std::vector<Input> playedPlayerInputs(const Replay& replay, size_t count) {
  std::vector<Input> played;
  // A count beyond the list takes the whole list.
  const auto end = replay.inputs.begin() + static_cast<std::ptrdiff_t>(std::min(count, replay.inputs.size()));
  std::copy_if(replay.inputs.begin(), end, std::back_inserter(played),
               [](const Input& input) { return input.playerFlag != livePlayer.playerFlag; });
  return played;
}

// The merged inputs replace the Replay's; it is a frame replay from now on.
void takeMerged(Replay& replay, std::vector<Input> inputs) {
  replay.inputs = std::move(inputs);
  // The merged list may be out of order, so no leading run is claimed as ordered.
  replay.framesInOrder = 0;
  replay.positionMode = false;
  livePlayer.running = false;
  livePlayer.recorded.inputs.clear();
}

}  // namespace

void beginLivePlayer() {
  livePlayer.recorded.inputs.clear();
  livePlayer.recorded.framesInOrder = 0;
  livePlayer.running = livePlayer.choice != LiveChoice::None && bot.mode == BotMode::Playback && bot.currentReplay;
  // With no choice made this is false as well, so the flag means something only while `running` is
  // set.
  livePlayer.playerFlag = livePlayer.choice == LiveChoice::PlayerOne;
}

bool isLivePlayer(bool playerFlag) {
  return livePlayer.running && bot.mode == BotMode::Playback && playerFlag == livePlayer.playerFlag;
}

bool recordLiveInput(bool pressed, bool playerFlag) {
  if (!isLivePlayer(playerFlag)) return false;
  livePlayer.recorded.inputs.push_back(makeInput(bot.frameCounter, pressed, playerFlag));
  bot.held[playerFlag] = pressed;
  return true;
}

void resumeLivePlayer() {
  // Emptiness is tested before the cut, so the button is stated even when the cut leaves nothing.
  if (!livePlayer.running || bot.mode != BotMode::Playback || livePlayer.recorded.inputs.empty()) return;
  truncateInputs(livePlayer.recorded, bot.frameCounter);
  livePlayer.recorded.inputs.push_back(
      makeInput(bot.frameCounter, bot.held[livePlayer.playerFlag], livePlayer.playerFlag));
}

bool keepLiveAndPlayedInputs(Replay& replay) {
  if (!livePlayer.running) return false;
  takeMerged(replay, mergeByFrame(playedPlayerInputs(replay, bot.nextInput), livePlayer.recorded.inputs));
  return true;
}

void finishLivePlayer() {
  if (!livePlayer.running || !bot.currentReplay) {
    livePlayer.running = false;
    return;
  }
  Replay& replay = *bot.currentReplay;
  // Reads bot.nextInput, so the caller must reset that only afterwards.
  const size_t kept = replay.positionMode ? bot.nextInput : replay.inputs.size();
  takeMerged(replay, mergeByFrame(playedPlayerInputs(replay, kept), livePlayer.recorded.inputs));
  replay.name = freeMendedName(mendedBaseName(replay.name));
  saveReplay();
}

std::vector<Input> mergeByFrame(const std::vector<Input>& first, const std::vector<Input>& second) {
  // Written out rather than std::merge, which asks for sorted lists: a replay's may be out of
  // order, and each list then keeps its own order.
  std::vector<Input> merged;
  merged.reserve(first.size() + second.size());
  size_t a = 0, b = 0;
  while (a < first.size() || b < second.size()) {
    // The strict comparison gives ties to the first list: 10, 30 with 10, 20 becomes 10, 10, 20,
    // 30, the first list's 10 leading. Out of order, 30, 10 with 20 becomes 20, 30, 10.
    const bool fromSecond = a == first.size() || (b < second.size() && second[b].frame < first[a].frame);
    merged.push_back(fromSecond ? second[b++] : first[a++]);
  }
  return merged;
}
