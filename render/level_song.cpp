#include "render/level_song.h"

#include "render/render_session.h"

LevelSong levelSong;

void renderMusicStarted(const std::string& path, double fromSeconds) {
  // The same song started again (a restart of the level) goes on the list: the video holds every
  // attempt, each with its song. Another song replaces what was heard.
  if (path != levelSong.path) levelSong.starts.clear();
  levelSong.path = path;
  levelSong.starts.push_back(SongStart{render.levelFrame, fromSeconds});
  levelSong.unknownWhy.clear();
}

void renderMusicMoved(double seconds) {
  if (levelSong.path.empty()) return;  // moved before it played: the start says where it begins
  levelSong.starts.push_back(SongStart{render.levelFrame, seconds});
}

void renderMusicUnknown(const std::string& why) {
  levelSong.path.clear();
  levelSong.starts.clear();
  levelSong.unknownWhy = why;
}
