// Where the song plays in the video: each start of the game's music, from its drawn frame and its
// position in the file, as a piece of the video's time, cut to the rendered frames.
#include "render/audio_mix.h"

#include <gtest/gtest.h>

namespace {

struct PiecesCase {
  const char* name;
  std::vector<SongStart> starts;
  long long firstFrame;  // the video's frame 0, at 120 drawn frames per second
  std::vector<SongPiece> expected;
};

TEST(SongPieces, EachStartPlaysFromItsFrameUntilTheNextOrTheVideosEnd) {
  const PiecesCase cases[] = {
      {"a start at the first frame", {{0, 0.0}}, 0, {{0.0, 0.0, 2.0}}},
      {"a start from an offset at a later frame", {{60, 12.5}}, 0, {{0.5, 12.5, 1.5}}},
      {"a part that begins after the start", {{60, 12.5}}, 120, {{0.0, 13.0, 2.0}}},
      {"a move while it plays", {{0, 0.0}, {120, 30.0}}, 0, {{0.0, 0.0, 1.0}, {1.0, 30.0, 1.0}}},
      {"a move before the part", {{0, 0.0}, {120, 30.0}}, 180, {{0.0, 30.5, 2.0}}},
      {"a start after the video's end", {{300, 0.0}}, 0, {}},
      {"a move after the video's end", {{0, 4.0}, {300, 0.0}}, 0, {{0.0, 4.0, 2.0}}},
  };
  for (const PiecesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SongPiece> pieces = songPieces(c.starts, 120.0, c.firstFrame, 2.0);
    ASSERT_EQ(pieces.size(), c.expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_DOUBLE_EQ(pieces[i].atSeconds, c.expected[i].atSeconds) << i;
      EXPECT_DOUBLE_EQ(pieces[i].fromSeconds, c.expected[i].fromSeconds) << i;
      EXPECT_DOUBLE_EQ(pieces[i].lengthSeconds, c.expected[i].lengthSeconds) << i;
    }
  }
}

// The inputs name only the files the video gets, each one argument whatever its name holds.
TEST(AudioInputs, NameTheClicksAndTheSongThatTheVideoGets) {
  AudioMix mix;
  mix.clicksPath = "replays/renders/run.wav";
  EXPECT_EQ(audioInputs(mix), "-i \"replays/renders/run.wav\"");
  mix.songPath = "Resources/ソング é.mp3";
  EXPECT_EQ(audioInputs(mix), "-i \"replays/renders/run.wav\"");  // a song with nothing of it in the video
  mix.song = {{0.0, 1.0, 2.0}};
  EXPECT_EQ(audioInputs(mix), "-i \"replays/renders/run.wav\" -i \"Resources/ソング é.mp3\"");
  mix.clicksPath.clear();
  EXPECT_EQ(audioInputs(mix), "-i \"Resources/ソング é.mp3\"");
}

}  // namespace
