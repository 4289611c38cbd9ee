#pragma once
// One player live over the other's playback: in Playback, with "Record player one" or "Record
// player two" chosen, the bot plays the other player from the current Replay and records the
// chosen one live from the level's start. The chosen player's inputs in the Replay are not
// played; that player's presses reach the game (also with Ignore user input) and are recorded
// into a list of their own, cut at restarts as Record cuts (the played player's inputs stay as
// the Replay has them). When the level is completed the two are merged into the current Replay,
// saved as a mended replay.
#include "replay/replay.h"

enum class LiveChoice : int32_t {
  None = 0,       // both players from the replay
  PlayerOne = 1,  // player one live (playerFlag true)
  PlayerTwo = 2,  // player two live (playerFlag false)
};

struct LivePlayerState {
  LiveChoice choice = LiveChoice::None;  // the Playback option; read at level entry
  bool running = false;                  // this level's playback has a live player
  bool playerFlag = true;                // which player is live while running
  Replay recorded;                       // the live player's inputs of this level, in order
};

extern LivePlayerState livePlayer;

// At level entry: a playback with a live player chosen starts its recording empty.
void beginLivePlayer();

// True while a player of that playerFlag is recorded live.
bool isLivePlayer(bool playerFlag);

// A press or release of the live player (recorded at the frame counter; the bot's view of the
// button follows). False, doing nothing, for any other player or outside a live playback.
bool recordLiveInput(bool pressed, bool playerFlag);

// After a restart (the frame counter already resumed): the live recording is cut at the resumed
// frame and, when it held inputs, the live button's state is stated there, as Record does.
void resumeLivePlayer();

// A take over during a live playback: `replay` becomes the played player's inputs played so far
// merged with the live player's, and the live recording ends. False outside a live playback.
bool keepLiveAndPlayedInputs(Replay& replay);

// At level completion: the current Replay becomes the played player's inputs (all of them; of a
// position replay, those played, which carry frames) merged by frame with the live player's, and
// is saved as a mended replay. Nothing outside a live playback.
void finishLivePlayer();

// Two players' inputs merged by frame into one list; at one frame the first list's come first.
std::vector<Input> mergeByFrame(const std::vector<Input>& first, const std::vector<Input>& second);
