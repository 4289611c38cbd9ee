// Practice checkpoints and the level's restarts: the bot's frame counter, the players' state and
// the replay are put back in step with the game.
#include <cstring>

#include "core/bot_state.h"
#include "core/handlers.h"
#include "core/live_player.h"
#include "core/playback.h"
#include "host/game_functions.h"

namespace {

// Field by field as bytes: a float passed by value through the x87 registers would turn a
// signalling NaN quiet, and the snapshot must come back bit for bit.
template <typename T>
void readBytes(T& to, const Player* player, uint32_t offset) {
  std::memcpy(&to, reinterpret_cast<const unsigned char*>(player) + offset, sizeof to);
}

template <typename T>
void writeBytes(Player* player, uint32_t offset, const T& from) {
  std::memcpy(reinterpret_cast<unsigned char*>(player) + offset, &from, sizeof from);
}

PlayerSnapshot takeSnapshot(const Player* player) {
  PlayerSnapshot snapshot;
  readBytes(snapshot.snapshotDouble, player, hostfield::snapshotDouble);
  readBytes(snapshot.snapshotFloat1, player, hostfield::snapshotFloat1);
  readBytes(snapshot.snapshotFloat2, player, hostfield::snapshotFloat2);
  readBytes(snapshot.snapshotFloat3, player, hostfield::snapshotFloat3);
  readBytes(snapshot.snapshotFloat4, player, hostfield::snapshotFloat4);
  return snapshot;
}

void restoreSnapshot(Player* player, const PlayerSnapshot& snapshot) {
  if (!player) return;
  writeBytes(player, hostfield::snapshotDouble, snapshot.snapshotDouble);
  writeBytes(player, hostfield::snapshotFloat1, snapshot.snapshotFloat1);
  writeBytes(player, hostfield::snapshotFloat2, snapshot.snapshotFloat2);
  writeBytes(player, hostfield::snapshotFloat3, snapshot.snapshotFloat3);
  writeBytes(player, hostfield::snapshotFloat4, snapshot.snapshotFloat4);
}

// After the game restarted the attempt on `layer`: the frame counter starts again (at the newest
// checkpoint's frame when one is restored), the recording is cut there with the held buttons
// stated again, and playback seeks there.
void resumeAttempt(LevelLayer* layer, bool restoreCheckpoint) {
  if (!bot.currentLayer) bot.currentLayer = layer;
  bot.playerOne = layerPlayerOne(bot.currentLayer);
  bot.frameCounter = 0;
  if (restoreCheckpoint && !bot.checkpoints.empty()) {
    const CheckPoint& newest = bot.checkpoints.back();
    restoreSnapshot(layerPlayerOne(layer), newest.first);
    restoreSnapshot(layerPlayerTwo(layer), newest.second);
    bot.frameCounter = newest.frame;
  }
  if (bot.playerOne) bot.previousX = playerX(bot.playerOne);

  Replay* replay = bot.currentReplay.get();
  if (bot.mode == BotMode::Record && replay && !replay->inputs.empty()) {
    truncateInputs(*replay, bot.frameCounter);
    recordInput(bot.held[true], true);
    recordInput(bot.held[false], false);
  }
  if (bot.mode == BotMode::Playback) seekPlayback();
  resumeLivePlayer();
}

}  // namespace

// The snapshot is taken before the game's own function runs.
int DAVA_THISCALL onPlaceCheckpoint(LevelLayer* layer) {
  if (bot.playerOne && layer && layerPlayerOne(layer) && layerPlayerTwo(layer)) {
    bot.checkpoints.push_back(
        {takeSnapshot(layerPlayerOne(layer)), takeSnapshot(layerPlayerTwo(layer)), bot.frameCounter});
  }
  return gamePlaceCheckpoint(layer);
}

int DAVA_THISCALL onDropCheckpoint(LevelLayer* layer) {
  if (bot.playerOne && !bot.checkpoints.empty()) bot.checkpoints.pop_back();
  return gameDropCheckpoint(layer);
}

// Switching practice mode starts the attempt over from the level's start. The game's own switch
// runs first, so that the game has dropped its checkpoints and left practice mode before the
// restart (else leaving practice would resume at its last checkpoint); the restart then counts
// as one for the replay: a recording is cut at frame 0, a playback sought there.
int DAVA_THISCALL onSetPracticeMode(void* object, bool on) {
  bot.practiceMode = on;
  bot.checkpoints.clear();
  const int result = gameSetPracticeMode(object, on);
  if (bot.currentLayer) {
    gameRestartAttempt(bot.currentLayer);
    resumeAttempt(bot.currentLayer, false);
  }
  return result;
}

int DAVA_THISCALL onRestartAttempt(LevelLayer* layer) {
  const int result = gameRestartAttempt(layer);
  if (layer) resumeAttempt(layer, bot.practiceMode);
  return result;
}
