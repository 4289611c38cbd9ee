#pragma once
// The level's music as the game's audio library played it during a render: which file, from
// which position, from which drawn frame of the level. The bot's audio observer reports what the
// game asks of its audio library, on the game's thread; the render reads it once the level's
// frames are done, to put the song into the video where the game played it.
#include <string>
#include <vector>

// From drawn frame `atLevelFrame` of the level on, the file plays from `fromSeconds`.
struct SongStart {
  long long atLevelFrame = 0;
  double fromSeconds = 0.0;
};

struct LevelSong {
  std::string path;               // the file the music streams from, UTF-8; empty: none heard
  std::vector<SongStart> starts;  // in the order played: the start, then each move while it played
  std::string unknownWhy;         // why the music cannot be known, when something made it so
};

// The game's thread only: cleared when a level is entered for a render; the render takes its
// copy when the level's last frame is captured.
extern LevelSong levelSong;

// The music began to play (a stream's channel started, or was unpaused) from `fromSeconds` of
// the file at `path`, during the level's current drawn frame. The same file again (the level
// restarted) adds a start; another file replaces what was heard before.
void renderMusicStarted(const std::string& path, double fromSeconds);
// The playing music was moved to `seconds` of its file during the level's current drawn frame.
void renderMusicMoved(double seconds);
// The level's music cannot be used for the video, and why (a stream from memory, a missing
// function of the audio library, ...). A later start clears it.
void renderMusicUnknown(const std::string& why);
