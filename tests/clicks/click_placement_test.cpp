// Where each sound lands and which one plays: onsets on their exact frame of the track, players
// and releases with their own samples, kinds by the thresholds, fallbacks of the three pack
// layouts, overlaps that add up, the offset, the noise loop, resampling and panning.
#include <algorithm>
#include <functional>

#include "clicks_fixture.h"

namespace {

// A folder's place in this list becomes part of its samples' value through folderValue, so entries
// can be reordered but each name must appear once. Index 0 is clicks and index 7 microreleases,
// which keeps player 1 within 0.10 to 0.17 and player 2 within 0.20 to 0.27, with no value shared
// by two folders.
const char* const folderNames[] = {"clicks",     "releases",     "softclicks",  "softreleases",
                                   "hardclicks", "hardreleases", "microclicks", "microreleases"};

// The value of the samples in folder `name` of player 1 or 2 in these tests' packs.
float folderValue(int player, const std::string& name) {
  // The distance from the start of the list is the folder's index: player 2's hardclicks sit at 4
  // and hold 0.2 + 0.04 = 0.24. A name missing from the list gives index 8 and no error, so
  // callers must spell names as they stand there.
  const auto at = std::find(std::begin(folderNames), std::end(folderNames), name) - std::begin(folderNames);
  return 0.1f * static_cast<float>(player) + 0.01f * static_cast<float>(at);
}

// The enumerators index both the prefixes in kindFolder and the counters in countsText, so their
// order must match those arrays.
enum Kind { Micro, Soft, Normal, Hard };

// Builds the folder name from the kind and the direction. Normal has no prefix: a soft release
// gives softreleases, a normal press plain clicks.
std::string kindFolder(Kind kind, bool down) {
  const char* prefixes[] = {"micro", "soft", "", "hard"};
  return std::string(prefixes[kind]) + (down ? "clicks" : "releases");
}

// An action together with the kind the tool should derive from its timing. The kind is never
// written into the replay; it only decides what the test expects to hear and to read in the
// summary.
struct ExpectedAction {
  TestAction action;
  Kind kind;
};

// Gaps picked around the default thresholds (micro < 20 ms, soft < 60 ms, hard > 500 ms),
// exactly 500 ms included, which is still normal.
const std::vector<ExpectedAction> at240 = {
    {{24, 1, true}, Hard},   {{27, 1, false}, Micro},    {{30, 2, true}, Hard},    {{34, 2, false}, Micro},
    {{37, 1, true}, Soft},   {{44, 2, true}, Soft},      {{67, 1, false}, Normal}, {{84, 2, false}, Normal},
    {{307, 1, true}, Hard},  {{309, 1, false}, Micro},   {{600, 2, true}, Hard},   {{612, 2, false}, Soft},
    {{2400, 1, true}, Hard}, {{2520, 1, false}, Normal},
};
const std::vector<ExpectedAction> at60 = {
    {{6, 1, true}, Hard},    {{7, 1, false}, Micro},   {{8, 2, true}, Hard},   {{10, 2, false}, Soft},
    {{11, 1, true}, Normal}, {{41, 1, false}, Normal}, {{50, 2, true}, Hard},  {{51, 2, false}, Micro},
    {{72, 1, true}, Hard},   {{75, 1, false}, Soft},   {{100, 2, true}, Hard}, {{110, 2, false}, Normal},
};

// Pairs a way to fill the pack folder with a model of what the tool should then play. The two
// functions must agree on the sample values, since the test compares the track with what heard
// returns.
struct PackLayoutCase {
  const char* name;
  std::function<void()> make;
  // The value heard for an action of `player` of `kind`; 0 where nothing plays.
  std::function<float(int player, bool down, Kind kind)> heard;
  const char* note;  // in the summary line, or ""
};

const PackLayoutCase packLayouts[] = {
    {"player folders, every kind",
     [] {
       // Sixteen files with sixteen different values, so a wrong player, direction or kind shows
       // up as a wrong number in the track.
       for (int player = 1; player <= 2; ++player)
         for (const char* name : folderNames)
           writeSample(std::string("pack/player") + std::to_string(player) + "/" + name + "/a.wav",
                       folderValue(player, name));
     },
     [](int player, bool down, Kind kind) { return folderValue(player, kindFolder(kind, down)); }, ""},
    {"folders at the root, some kinds missing",
     [] {
       // With no player folders both players share these samples, so the values are those of
       // player 1 throughout.
       for (const char* name : {"clicks", "releases", "softclicks", "hardreleases"})
         writeSample(std::string("pack/") + name + "/a.wav", folderValue(1, name));
     },
     [](int, bool down, Kind kind) {
       // A kind without its own folder falls back to the plain folder of the same direction. A
       // micro press finds no microclicks and plays clicks at 0.10, while a hard release has its
       // own folder and plays at 0.15.
       const std::string name = kindFolder(kind, down);
       const bool present = name == "softclicks" || name == "hardreleases" || name == "clicks" || name == "releases";
       return folderValue(1, present ? name : down ? "clicks" : "releases");
     },
     ""},
    {"plain folder of samples",
     [] {
       // Samples lying directly in the pack serve presses of every kind, and releases stay silent.
       // The hidden file is not audio, so the run succeeds only if the tool passes over it.
       writeSample("pack/a.wav", 0.3f);
       writeBytes("pack/.hidden", "not a sample");
     },
     [](int, bool down, Kind) { return down ? 0.3f : 0.0f; }, "releases silent"},
};

enum class ReplayFile { Frame, GdrJson, GdrMsgpack };

// One replay file to produce: its name on disk, its format, its whole frame rate and the list of
// actions it holds. The list is held by pointer, so several formats can share one set of
// expectations.
struct ReplayCase {
  const char* name;
  const char* file;
  ReplayFile format;
  int fps;
  const std::vector<ExpectedAction>* actions;
};

// Each action list goes through two formats, so a difference between readers shows up as a failure
// in one case and not in the other.
const ReplayCase replays[] = {
    {"60 fps frame replay", "level.qfr", ReplayFile::Frame, 60, &at60},
    {"240 fps GDR JSON", "level.gdr.json", ReplayFile::GdrJson, 240, &at240},
    {"240 fps GDR MessagePack", "level.gdr", ReplayFile::GdrMsgpack, 240, &at240},
    {"60 fps GDR MessagePack", "level.gdr", ReplayFile::GdrMsgpack, 60, &at60},
};

// Writes the replay in its case's format; MessagePack is made from the JSON by the tool.
void writeReplay(const ReplayCase& replay, const std::vector<TestAction>& actions) {
  // The frame replay stores the float interval 1 / fps instead of the rate. The onsets are still
  // expected from the whole number 60, so the rounding in that interval must not move a sound.
  if (replay.format == ReplayFile::Frame) return writeFrameReplay(replay.file, static_cast<float>(replay.fps), actions);
  writeGdrJson("made.gdr.json", replay.fps, actions);
  // The JSON case needs no conversion, so the file just made is moved to the name the case asks
  // for.
  if (replay.format == ReplayFile::GdrJson) {
    std::filesystem::rename("made.gdr.json", replay.file);
    return;
  }
  const ToolRun convert = runTool({"convert", "made.gdr.json", replay.file});
  // The ASSERT macros of GoogleTest return without a value, so a helper that uses them has to
  // return void.
  ASSERT_EQ(convert.status, 0) << convert.err;
}

// Rebuilds one half of the tool's summary line for one direction. For the presses of at60 it gives
// "6 clicks (0 micro, 0 soft, 1 normal, 5 hard)". The plural is fixed, so each list needs more
// than one action in both directions.
std::string countsText(const std::vector<ExpectedAction>& actions, bool down) {
  // Counts follow the kind from the timing, not the folder that was played, so fallbacks and
  // silent releases are counted under their own kind.
  size_t counts[4] = {}, total = 0;
  for (const ExpectedAction& expected : actions)
    if (expected.action.down == down) ++counts[expected.kind], ++total;
  return std::to_string(total) + (down ? " clicks (" : " releases (") + std::to_string(counts[Micro]) + " micro, " +
         std::to_string(counts[Soft]) + " soft, " + std::to_string(counts[Normal]) + " normal, " +
         std::to_string(counts[Hard]) + " hard)";
}

using PlacementTest = ClicksTest;

// Runs every pack layout against every replay, twelve runs in one temporary folder, and checks
// each action at its onset. The sample values identify the folder played, and the frame before the
// onset shows that the sound did not start early.
TEST_F(PlacementTest, EveryActionStartsOnItsFrameWithTheSampleOfItsPlayerDirectionAndKind) {
  for (const PackLayoutCase& layout : packLayouts)
    for (const ReplayCase& replay : replays) {
      SCOPED_TRACE(std::string(layout.name) + ", " + replay.name);
      // All layouts share this folder name. Without the removal the root layout would still
      // contain the player folders of the layout before it.
      std::filesystem::remove_all("pack");
      layout.make();
      std::vector<TestAction> actions;
      for (const ExpectedAction& expected : *replay.actions) actions.push_back(expected.action);
      writeReplay(replay, actions);

      // The comparisons below are exact, which needs a float track and sounds played at their
      // samples' own volume.
      const ToolRun run = runTool({"clicks", replay.file, "pack", "out.wav", "--float", "--volume-variation", "0"});
      ASSERT_EQ(run.status, 0) << run.err;
      const Audio track = readAudio("out.wav");
      ASSERT_EQ(track.rate, 48000);
      ASSERT_EQ(track.channels, 2);
      for (const ExpectedAction& expected : *replay.actions) {
        const TestAction& action = expected.action;
        SCOPED_TRACE("frame " + std::to_string(action.frame) + " of player " + std::to_string(action.player));
        // At 48 kHz frame 27 of a 240 fps replay lands on track frame 5400, and frame 7 at 60 fps
        // on 5600.
        const int64_t onset = expectedOnset(action.frame, replay.fps, 48000);
        // Silence can be demanded here because the samples last 100 track frames, while the
        // closest actions are 400 apart at 240 fps and 800 at 60 fps. A longer sample or a tighter
        // gap would let the previous sound reach this frame.
        EXPECT_EQ(track.left(onset - 1), 0.0f);
        EXPECT_EQ(track.left(onset), layout.heard(action.player, action.down, expected.kind));
        // The samples are mono and no panning is asked for, so both sides must be identical.
        EXPECT_EQ(track.right(onset), track.left(onset));
      }
      // The length depends on whether the last action makes a sound. at240 ends with a release at
      // track frame 504000: 504100 frames when it is heard, 504001 in the plain folder, where
      // releases are silent.
      const ExpectedAction& lastAction = replay.actions->back();
      const int64_t last = expectedOnset(lastAction.action.frame, replay.fps, 48000);
      const bool lastHeard = layout.heard(lastAction.action.player, lastAction.action.down, lastAction.kind) != 0;
      EXPECT_EQ(track.frames(), static_cast<size_t>(lastHeard ? last + 100 : last + 1))
          << "the track ends with the last sound, or just after the last action";
      EXPECT_NE(run.out.find(countsText(*replay.actions, true) + " and " + countsText(*replay.actions, false)),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(layout.note), std::string::npos) << run.out;
    }
}

TEST_F(PlacementTest, AnHourAtAFractionalFrameRateEndsOnItsSample) {
  // Frame 215784 at 59.94 fps is exactly an hour in: track frame 172,800,000. The offset brings
  // it to one second into a short track; the sound at frame 0 would end before it and is dropped.
  writeSample("pack/clicks/a.wav", 0.5f);
  // At this distance an error of one part in 172.8 million in the frame rate already moves the
  // sound by a whole track frame.
  writeGdrJson("level.gdr.json", 59.94, {{0, 1, true}, {215784, 1, true}});
  const ToolRun run = runTool(
      {"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0", "--offset", "-3599000"});
  ASSERT_EQ(run.status, 0) << run.err;
  // One dropped input is worded in the singular with a single frame number; the plural form with a
  // range is checked in a later test.
  EXPECT_NE(run.err.find("dropped 1 input whose sound would end before the track starts (frame 0)"), std::string::npos)
      << run.err;
  const Audio track = readAudio("out.wav");
  // The press at 48000 plus its 100 frames. The length also shows that the track was shortened by
  // the offset and does not span the hour.
  ASSERT_EQ(track.frames(), 48100u);
  EXPECT_EQ(track.left(47999), 0.0f);
  EXPECT_EQ(track.left(48000), 0.5f);
}

// The same frame 240 is one second in at the assumed 240 fps, track frame 48000, and four seconds
// in at 60 fps, track frame 192000.
TEST_F(PlacementTest, AGdrFileWithoutAFrameRateIsPlacedAt240FpsWithAWarningOrAtTheRateGiven) {
  writeSample("pack/clicks/a.wav", 0.5f);
  writeBytes("level.gdr.json", R"({"inputs": [{"frame": 240, "down": true}]})");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int64_t onset;
    const char* warning;
  };
  const Case cases[] = {
      {"assumed",
       {},
       48000,
       "dava-replay: warning: level.gdr.json: the file gives no framerate: 240 fps assumed (--fps sets the rate)\n"},
      {"--fps", {"--fps", "60"}, 192000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The volume variation is left at its default here, which is why the onset is checked against
    // a lower bound of 0.4 and not against the sample's exact 0.5.
    std::vector<std::string> arguments = {"clicks", "level.gdr.json", "pack", "out.wav", "--float"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole error text is compared, not searched, so any additional warning fails the case as
    // well.
    EXPECT_EQ(run.err, c.warning);
    const Audio track = readAudio("out.wav");
    EXPECT_EQ(track.frames(), static_cast<size_t>(c.onset + 100));
    EXPECT_EQ(track.left(c.onset - 1), 0.0f);
    EXPECT_GT(track.left(c.onset), 0.4f);
  }
}

TEST_F(PlacementTest, TheThresholdsAreOptions) {
  // Gaps of 10, 30 and 100 ms at 1000 fps.
  writeSample("pack/clicks/a.wav", 0.1f);
  writeSample("pack/microclicks/a.wav", 0.2f);
  writeSample("pack/softclicks/a.wav", 0.3f);
  writeSample("pack/hardclicks/a.wav", 0.4f);
  // Four presses in a row without a release between them: each gap is measured from the press
  // before. The first has no earlier action and is hard in every case below.
  writeGdrJson("level.gdr.json", 1000, {{0, 1, true}, {10, 1, true}, {40, 1, true}, {140, 1, true}});
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // The value expected at each of the four presses, in replay order; each folder's value names
    // its kind.
    float heard[4];
  };
  // Equal micro and soft limits leave no room for soft. In the last case the 10 ms gap lies
  // between 5 and 20 and is normal, while 30 and 100 ms are above 20 and hard; in the second case
  // all three gaps are below 200 and micro.
  const Case cases[] = {
      {"defaults", {}, {0.4f, 0.2f, 0.3f, 0.1f}},
      {"everything below 200 ms is micro",
       {"--micro", "200", "--soft", "200", "--hard", "300"},
       {0.4f, 0.2f, 0.2f, 0.2f}},
      {"hard above 20 ms", {"--micro", "5", "--soft", "5", "--hard", "20"}, {0.4f, 0.1f, 0.4f, 0.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"clicks",  "level.gdr.json",     "pack", "out.wav",
                                          "--float", "--volume-variation", "0"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio track = readAudio("out.wav");
    const int frames[] = {0, 10, 40, 140};
    // One replay frame is 48 track frames at 1000 fps. The shortest gap is 480 track frames, so no
    // 100-frame sample reaches the next onset.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(track.left(frames[i] * 48), c.heard[i]) << "action " << i;
  }
  // Limits out of order must be refused with status 1 and a message naming the rule, not silently
  // reordered.
  const ToolRun wrongOrder = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--micro", "50", "--soft", "40"});
  EXPECT_EQ(wrongOrder.status, 1);
  EXPECT_NE(wrongOrder.err.find("micro <= soft <= hard"), std::string::npos) << wrongOrder.err;
}

TEST_F(PlacementTest, OverlappingSoundsAddUpAndNoActionOfASpamIsDropped) {
  // 3000 actions one frame (200 track frames) apart, each sound 1000 frames long: five at once.
  writeSample("pack/clicks/a.wav", 0.01f, 1000);
  writeSample("pack/releases/a.wav", 0.02f, 1000);
  std::vector<TestAction> actions;
  // The players alternate in pairs of a press and a release: i = 0 and 1 are player 1, 2 and 3
  // player 2. Even i are presses, which gives 1500 of each direction.
  for (int32_t i = 0; i < 3000; ++i) actions.push_back({i + 10, i % 4 < 2 ? 1 : 2, i % 2 == 0});
  writeGdrJson("spam.gdr.json", 240, actions);
  const ToolRun run = runTool({"clicks", "spam.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("placed 1500 clicks"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("and 1500 releases"), std::string::npos) << run.out;

  // Builds the expected track by plain addition, independently of the renderer. The last action is
  // at frame 3009, onset 601800, so the sum is 602800 frames long.
  std::vector<double> expected(expectedOnset(actions.back().frame, 240, 48000) + 1000, 0.0);
  for (const TestAction& action : actions) {
    const int64_t onset = expectedOnset(action.frame, 240, 48000);
    // Where five sounds overlap the sum is 0.07 or 0.08, depending on whether three presses or
    // three releases are among them. That stays far below full scale, so limiting has no reason to
    // change it.
    for (int64_t n = onset; n < onset + 1000; ++n) expected[n] += action.down ? 0.01 : 0.02;
  }
  const Audio track = readAudio("out.wav");
  ASSERT_EQ(track.frames(), expected.size());
  // Mismatches are counted and reported once, since a check per frame could print hundreds of
  // thousands of failures. The tolerance allows for float rounding but is a thousandth of the
  // quietest sound, so one missing sound is noticed.
  size_t wrong = 0;
  for (size_t n = 0; n < expected.size(); ++n)
    if (std::fabs(track.left(n) - expected[n]) > 1e-5) ++wrong;
  EXPECT_EQ(wrong, 0u) << "frames that differ from the sum of every sound";
}

// The offset is in milliseconds, 48 track frames each: 12.5 ms is 600 frames, -5 ms is -240, and
// 0.01 ms is 0.48 of a frame, which rounds to none.
TEST_F(PlacementTest, TheOffsetShiftsEverySoundAndCutsWhatStartsBeforeTheTrack) {
  writeSample("pack/clicks/a.wav", 0.5f, 1000);
  writeGdrJson("level.gdr.json", 240, {{0, 1, true}, {240, 1, true}});
  struct Case {
    const char* name;
    const char* offset;
    int64_t shift;  // track frames
  };
  const Case cases[] = {
      {"later", "12.5", 600},
      {"earlier", "-5", -240},
      {"a fraction of a frame, rounded", "0.01", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = runTool(
        {"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0", "--offset", c.offset});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio track = readAudio("out.wav");
    // The press at replay frame 240 is one second in, so it moves from 48000 by the shift. The
    // first sound is over long before, so the frame ahead of it must be silent.
    const int64_t second = 48000 + c.shift;
    EXPECT_EQ(track.left(second - 1), 0.0f);
    EXPECT_EQ(track.left(second), 0.5f);
    EXPECT_EQ(track.frames(), static_cast<size_t>(second + 1000));
    if (c.shift >= 0) {
      EXPECT_EQ(track.left(c.shift), 0.5f);
      if (c.shift > 0) {
        EXPECT_EQ(track.left(c.shift - 1), 0.0f);
      }
    } else {
      // A negative shift removes the beginning of the sound and does not push it to frame 0: with
      // -240 only 760 of its 1000 frames remain, so frame 760 is already silent.
      EXPECT_EQ(track.left(0), 0.5f) << "the first sound's cut tail starts the track";
      EXPECT_EQ(track.left(1000 + c.shift), 0.0f);
    }
  }
}

TEST_F(PlacementTest, InputsWhoseSoundsEndBeforeTheTrackAreDroppedSaidAndNotCounted) {
  // At 60 fps with sounds of 1000 frames: the press at -100 and the silent release at -50 end
  // before the track; the press at -1 (track frame -800) is heard for its last 200 frames.
  writeSample("pack/clicks/a.wav", 0.5f, 1000);
  // Replay frame 10 lands on track frame 8000 and frame 20 on 16000. The pack has no releases, so
  // the last action adds no sound but still extends the track to 16001 frames.
  writeGdrJson("level.gdr.json", 60, {{-100, 1, true}, {-50, 1, false}, {-1, 1, true}, {10, 1, true}, {20, 1, false}});
  const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "dava-replay: warning: out.wav: dropped 2 inputs whose sounds would end before the track starts (frames "
            "-100 to -50)\n");
  // Only the three inputs that were kept are counted. The press at -1 follows the previous action
  // by 49 frames, about 817 ms, and is hard; the gaps of 11 and 10 frames after it are normal.
  EXPECT_NE(
      run.out.find("placed 2 clicks (0 micro, 0 soft, 1 normal, 1 hard) and 1 release (0 micro, 0 soft, 1 normal, "
                   "0 hard)"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("; 1 sound starts before the track and is cut short"), std::string::npos) << run.out;
  const Audio track = readAudio("out.wav");
  EXPECT_EQ(track.left(0), 0.5f) << "the tail of the press at frame -1";
  // The sound at -800 lasts 1000 frames, so track frames 0 to 199 carry its tail and 200 is the
  // first silent one.
  EXPECT_EQ(track.left(199), 0.5f);
  EXPECT_EQ(track.left(200), 0.0f);
  EXPECT_EQ(track.left(8000), 0.5f) << "the press at frame 10";
  EXPECT_EQ(track.frames(), 16001u) << "to just past the release at frame 20";
}

TEST_F(PlacementTest, TheNoiseLoopsUnderTheClicksAtItsOwnVolume) {
  writeSample("pack/clicks/a.wav", 0.5f, 100);
  // Three different values make a slip of a single frame in the loop visible at every position
  // checked below.
  writeAudio("pack/noise.wav", {48000, 1, {0.4f, -0.4f, 0.2f}});
  writeGdrJson("level.gdr.json", 240, {{10, 1, true}, {20, 1, true}});
  struct Case {
    const char* name;
    std::vector<std::string> options;
    float volume;
  };
  const Case cases[] = {
      {"default volume", {}, 0.25f},
      {"--noise-volume", {"--noise-volume", "0.5"}, 0.5f},
      {"--no-noise", {"--no-noise"}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"clicks",  "level.gdr.json",     "pack", "out.wav",
                                          "--float", "--volume-variation", "0"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio track = readAudio("out.wav");
    const float loop[] = {0.4f, -0.4f, 0.2f};
    // These frames lie outside both clicks, which cover 2000 to 2099 and 4000 to 4099, so only the
    // noise is heard. Frame 3999 comes after the first click and shows that a click does not
    // restart the loop.
    for (int64_t n : {0, 1, 2, 3, 1000, 1999, 3999}) EXPECT_EQ(track.left(n), loop[n % 3] * c.volume) << "frame " << n;
    // The click is added on top of the noise: 2000 % 3 is 2, so at the default volume the sum is
    // 0.5 + 0.2 * 0.25 = 0.55.
    EXPECT_EQ(track.left(2000), 0.5f + loop[2000 % 3] * c.volume);
    EXPECT_EQ(run.out.find("with noise") != std::string::npos, c.volume != 0) << run.out;
  }
}

TEST_F(PlacementTest, SamplesOfAnyRateAndChannelCountAreResampledToTheTrack) {
  // 0.1 s of stereo at 22050 Hz, left and right apart.
  Audio sample{22050, 2, {}};
  // Opposite signs on the two sides expose both swapped channels and a mix to mono, which would
  // cancel to zero.
  for (int n = 0; n < 2205; ++n) sample.samples.insert(sample.samples.end(), {0.2f, -0.2f});
  writeAudio("pack/clicks/a.flac", sample, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  writeGdrJson("level.gdr.json", 60, {{60, 1, true}});
  for (int rate : {44100, 48000}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz");
    const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0",
                                 "--rate", std::to_string(rate)});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio track = readAudio("out.wav");
    EXPECT_EQ(track.rate, rate);
    // The tolerance is one millisecond of track frames, which leaves the resampler some room at
    // the end of the sound.
    EXPECT_NEAR(static_cast<double>(track.frames()), rate * 1.1, rate * 0.001) << "a second of silence, then 0.1 s";
    // Measured 50 ms after the onset, in the middle of the sample, where the resampler's edges
    // have died away. The silence is likewise checked 10 ms before the onset, not directly at it.
    EXPECT_NEAR(track.left(rate + rate / 20), 0.2f, 0.001f);
    EXPECT_NEAR(track.right(rate + rate / 20), -0.2f, 0.001f);
    EXPECT_NEAR(track.left(rate - rate / 100), 0.0f, 0.001f);
  }
}

// A sample of `channels` channels whose channel c holds (c + 1) / 100 throughout, with the
// channel map `layout` in the file when it has one.
void writeChannelSample(const std::string& path, int channels, int format, const std::vector<int>& layout = {}) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  if (!layout.empty()) {
    // libsndfile takes the map as one int per channel with its size in bytes, and it has to be set
    // before any audio is written. The cast is there because sf_command takes a pointer to
    // non-const data.
    ASSERT_EQ(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(layout.data()),
                         static_cast<int>(layout.size() * sizeof(int))),
              SF_TRUE);
  }
  std::vector<float> frames;
  for (int n = 0; n < 100; ++n)
    for (int c = 0; c < channels; ++c) frames.push_back(static_cast<float>(c + 1) / 100);
  sf_writef_float(file, frames.data(), 100);
  sf_close(file);
}

TEST_F(PlacementTest, SamplesOfMoreChannelsAreDownmixedByTheirLayout) {
  // The usual downmix: fronts as they are, the centre at -3 dB into both sides, each surround at
  // -3 dB into its own, the LFE left out. Channel c of each sample holds (c + 1) / 100.
  constexpr double h = 0.70710678;
  enum {
    L = SF_CHANNEL_MAP_LEFT,
    R = SF_CHANNEL_MAP_RIGHT,
    C = SF_CHANNEL_MAP_CENTER,
    LFE = SF_CHANNEL_MAP_LFE,
    BL = SF_CHANNEL_MAP_REAR_LEFT,
    BR = SF_CHANNEL_MAP_REAR_RIGHT
  };
  struct Case {
    const char* name;
    const char* file;
    int channels, format;
    std::vector<int> layout;  // written into the file; empty for none
    double left, right;
  };
  // In the usual 5.1 order the left side is 0.01 + h * (0.03 + 0.05), about 0.0666; the LFE's 0.04
  // must not appear. The 3.1 and quadraphonic cases agree on the left and differ only on the
  // right, 0.0412 against 0.0483, so both sides are needed. Ten channels average 0.01 to 0.10,
  // which is 0.055.
  const Case cases[] = {
      {"5.1 FLAC, in FLAC's order",
       "a.flac",
       6,
       SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
       {},
       0.01 + h * (0.03 + 0.05),
       0.02 + h * (0.03 + 0.06)},
      {"5.1 WAV, in WAV's order",
       "a.wav",
       6,
       SF_FORMAT_WAV | SF_FORMAT_FLOAT,
       {},
       0.01 + h * (0.03 + 0.05),
       0.02 + h * (0.03 + 0.06)},
      {"5.1 CAF whose layout puts the centre first",
       "a.caf",
       6,
       SF_FORMAT_CAF | SF_FORMAT_FLOAT,
       {C, L, R, BL, BR, LFE},
       0.02 + h * (0.01 + 0.04),
       0.03 + h * (0.01 + 0.05)},
      {"4 channels of WAV whose mask says 3.1, not quadraphonic",
       "a.wav",
       4,
       SF_FORMAT_WAVEX | SF_FORMAT_FLOAT,
       {L, R, C, LFE},
       0.01 + h * 0.03,
       0.02 + h * 0.03},
      {"3 channels of WAV: left, right, centre",
       "a.wav",
       3,
       SF_FORMAT_WAV | SF_FORMAT_FLOAT,
       {},
       0.01 + h * 0.03,
       0.02 + h * 0.03},
      {"quadraphonic WAV", "a.wav", 4, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {}, 0.01 + h * 0.03, 0.02 + h * 0.04},
      {"10 channels, no order known: each an equal share",
       "a.wav",
       10,
       SF_FORMAT_WAV | SF_FORMAT_FLOAT,
       {},
       0.055,
       0.055},
  };
  writeGdrJson("level.gdr.json", 60, {{60, 1, true}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases use different extensions, so the previous file would stay behind as a second
    // sample in the folder.
    std::filesystem::remove_all("pack");
    writeChannelSample(std::string("pack/clicks/") + c.file, c.channels, c.format, c.layout);
    const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio track = readAudio("out.wav");
    ASSERT_EQ(track.frames(), 48100u);
    // The middle of the 100-frame sample, where every channel still holds its constant value.
    EXPECT_NEAR(track.left(48050), c.left, 1e-5);
    EXPECT_NEAR(track.right(48050), c.right, 1e-5);
  }
}

TEST_F(PlacementTest, OggSamplesOfMoreChannelsAreInVorbisOrder) {
  // Ogg (Vorbis and Opus) orders 5.1 as front left, centre, front right, back left, back right,
  // LFE. An Opus sample (libvorbis' encoder leaks with more than two channels): the same tone in
  // every channel (480 Hz), channel c at (c + 1) / 20 of full scale, so the sides' amplitudes add up.
  const double amplitude[6] = {0.05, 0.10, 0.15, 0.20, 0.25, 0.30}, h = 0.70710678;
  Audio tone{48000, 6, {}};
  for (int n = 0; n < 9600; ++n)
    for (double a : amplitude) tone.samples.push_back(static_cast<float>(a * std::sin(n * 0.0628318531)));
  writeAudio("pack/clicks/a.opus", tone, SF_FORMAT_OGG | SF_FORMAT_OPUS);
  writeGdrJson("level.gdr.json", 60, {{60, 1, true}});
  const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Audio track = readAudio("out.wav");
  // A lower bound, because a lossy codec may return slightly more audio than was written.
  ASSERT_GE(track.frames(), 48000u + 9600u);
  double left = 0, right = 0;  // peaks in the tone's middle, clear of the codec's edges
  for (int64_t n = 48000 + 2400; n < 48000 + 7200; ++n) {
    left = std::max(left, std::fabs(static_cast<double>(track.left(n))));
    right = std::max(right, std::fabs(static_cast<double>(track.right(n))));
  }
  // The expected peaks are about 0.262 on the left and 0.397 on the right. Read in WAV's order the
  // same file would give about 0.333 and 0.418, outside the tolerance on both sides.
  EXPECT_NEAR(left, amplitude[0] + h * (amplitude[1] + amplitude[3]), 0.01);
  EXPECT_NEAR(right, amplitude[2] + h * (amplitude[1] + amplitude[4]), 0.01);
}

TEST_F(PlacementTest, SamplesInEachCompressedFormatPlay) {
  // A 0.1 s tone written by libsndfile in each format the packs of the field use; lossy codecs
  // change the waveform and add a little delay, so the test asks for the tone's loudness near
  // its onset and silence before it.
  struct Case {
    const char* name;
    const char* file;
    int format;
  };
  const Case cases[] = {
      {"FLAC", "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"Ogg Vorbis", "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"Ogg Opus", "a.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
      {"MP3", "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
  };
  Audio tone{48000, 1, {}};
  for (int n = 0; n < 4800; ++n) tone.samples.push_back(0.5f * static_cast<float>(std::sin(n * 0.13)));
  writeGdrJson("level.gdr.json", 60, {{60, 1, true}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("pack");
    writeAudio(std::string("pack/clicks/") + c.file, tone, c.format);
    const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio track = readAudio("out.wav");
    ASSERT_GE(track.frames(), 48000u + 4800u);
    float before = 0, near = 0;
    for (int64_t n = 0; n < 48000; ++n) before = std::max(before, std::fabs(track.left(n)));
    // The peak may fall anywhere in the tone's 4800 frames, so a small codec delay does not
    // matter. 0.3 out of 0.5 leaves room for the lossy waveform.
    for (int64_t n = 48000; n < 48000 + 4800; ++n) near = std::max(near, std::fabs(track.left(n)));
    EXPECT_LT(before, 0.01f) << "sound before the onset";
    EXPECT_GT(near, 0.3f) << "the tone is missing or faint";
  }
}

TEST_F(PlacementTest, PanningPutsPlayerOneLeftAndPlayerTwoRight) {
  writeSample("pack/player1/clicks/a.wav", 0.4f);
  writeSample("pack/player2/clicks/a.wav", 0.6f);
  writeGdrJson("level.gdr.json", 240, {{10, 1, true}, {20, 2, true}});
  const ToolRun run =
      runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0", "--pan", "75"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Audio track = readAudio("out.wav");
  // At 75 each player's own side stays at full volume and the far side keeps a quarter: 0.4 * 0.25
  // = 0.1 and 0.6 * 0.25 = 0.15. Only the scaled sides are compared with float tolerance.
  EXPECT_EQ(track.left(2000), 0.4f);
  EXPECT_FLOAT_EQ(track.right(2000), 0.1f);
  EXPECT_FLOAT_EQ(track.left(4000), 0.15f);
  EXPECT_EQ(track.right(4000), 0.6f);
}

}  // namespace
