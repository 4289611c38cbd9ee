#pragma once
// The video's audio: the click track and the level's song, each cut to the rendered frames and
// placed on the video's time, for the encoder to mix. From the song's starts (a drawn frame and a
// position in the file) and the render's frames this makes the mux command's {audio_inputs} (the
// audio files as the encoder's arguments) and {audio_filter} (a filter graph that ends in the
// label [audio]). Pure code: the native tests check the graph, the Wine tests what ffmpeg makes
// of it.
#include <string>
#include <vector>

#include "render/level_song.h"

// The rate the audio is mixed at: the click track's own.
constexpr int mixRate = 48000;

// A stretch of the song in the video: from video time `atSeconds` on, `lengthSeconds` of the file
// from its position `fromSeconds`.
struct SongPiece {
  double atSeconds = 0;
  double fromSeconds = 0;
  double lengthSeconds = 0;
};

// The parts of the song that the video shows, in order: each start plays until the next one or
// the video's end. The video's first frame is drawn frame `firstFrame` of the level; drawn frames
// pass at `levelRate` per second of video; the video lasts `videoSeconds`. A start before the
// first frame plays from as far into the file as it had got by then.
std::vector<SongPiece> songPieces(const std::vector<SongStart>& starts, double levelRate, long long firstFrame,
                                  double videoSeconds);

struct AudioMix {
  std::string clicksPath;        // the click track; empty: none
  double clicksFromSeconds = 0;  // the click track's time at the video's first frame
  double clicksVolume = 1;       // 1: as it is
  std::string songPath;          // the song's file as the encoder reads it; empty: no song
  std::vector<SongPiece> song;   // what of it plays
  double songVolume = 1;
  double fadeOutSeconds = 0;  // the sum fades out over this many seconds at the end; 0: no fade
  double videoSeconds = 0;    // the audio is padded or cut to this length
};

// "-i CLICKS -i SONG" (each present one, quoted as one argument): the encoder's inputs 1 and 2
// after the video, input 0.
std::string audioInputs(const AudioMix& mix);
// The filter graph that mixes the inputs into [audio].
std::string audioFilter(const AudioMix& mix);
