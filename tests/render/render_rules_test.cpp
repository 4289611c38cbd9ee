// The frame-rate rule, the render's file names and the encoder command's placeholders.
#include <gtest/gtest.h>

#include "render/encoder_command.h"
#include "render/frame_ratio.h"
#include "render/render_paths.h"
#include "render/render_progress.h"

namespace {

// One level's frame rate against one video's. The drawn rate is 1 / fixedStep, and the ratio is
// that rate over outputRate: a step of 1/240 s at 60 gives 4. A refused row has ratio 0 and a
// piece of text that the problem must contain.
struct RatioCase {
  const char* name;
  float fixedStep;
  int outputRate;
  int ratio;  // 0: refused
  const char* problemPart;
};

TEST(FrameRatio, WholeMultiplesOnly) {
  // Steps such as 1/240 have no exact float value, so the rule has to allow for rounding, but 61
  // against 60 (a ratio of about 1.017) must not pass as 1. Speed 0.5 halves the step of 1/120 to
  // 1/240, which again gives 4.
  const RatioCase cases[] = {
      {"240 to 60 keeps every 4th", 1.0f / 240.0f, 60, 4, ""},
      {"60 to 60 keeps all", 1.0f / 60.0f, 60, 1, ""},
      {"120 to 30", 1.0f / 120.0f, 30, 4, ""},
      {"speed 0.5 of 1/120 is 240", 0.5f * (1.0f / 120.0f), 60, 4, ""},
      {"144 is no multiple of 60", 1.0f / 144.0f, 60, 0, "144 frames per second, not a whole multiple of 60"},
      {"30 is slower than 60", 1.0f / 30.0f, 60, 0, "not a whole multiple of 60"},
      {"61 is no multiple of 60", 1.0f / 61.0f, 60, 0, "not a whole multiple"},
      {"no output rate", 1.0f / 60.0f, 0, 0, "output frame rate must be a positive"},
      {"zero step", 0.0f, 60, 0, "no usable frame rate"},
      {"negative step", -1.0f / 60.0f, 60, 0, "no usable frame rate"},
      {"infinite step", 1.0f / 0.0f, 60, 0, "no usable frame rate"},
  };
  for (const RatioCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameRatio result = frameRatio(c.fixedStep, c.outputRate);
    EXPECT_EQ(result.ratio, c.ratio);
    if (c.ratio) {
      EXPECT_EQ(result.problem, "");
    } else {
      EXPECT_NE(result.problem.find(c.problemPart), std::string::npos) << result.problem;
    }
  }
}

TEST(FrameRatio, KeepsTheFirstFrameAndEveryRatioThAfter) {
  std::string kept;
  // Frames 0, 4 and 8 are kept, so ten frames of the level give three of the video.
  for (long long frame = 0; frame < 10; ++frame) kept += keepsFrame(frame, 4) ? 'k' : '.';
  EXPECT_EQ(kept, "k...k...k.");
  // Ratio 0 is what frameRatio gives for a refused rate; it keeps nothing, not even frame 0, and
  // must not reach a division.
  EXPECT_FALSE(keepsFrame(0, 0));
}

// replayName counts only when outputName is empty. The partial name puts ".part" before the
// extension, so the temporary file keeps the video's own extension.
struct PathCase {
  const char* name;
  const char* outputName;
  const char* replayName;
  const char* video;  // nullptr: refused
  const char* partial;
};

TEST(RenderPaths, InTheRendersFolderWithATemporaryName) {
  const PathCase cases[] = {
      {"the replay's name by default", "", "short run", "replays/renders/short run.mp4",
       "replays/renders/short run.part.mp4"},
      {"a name of its own", "showcase", "short run", "replays/renders/showcase.mp4",
       "replays/renders/showcase.part.mp4"},
      {"its own extension", "showcase.mkv", "x", "replays/renders/showcase.mkv", "replays/renders/showcase.part.mkv"},
      {"a leading dot is no extension", ".hidden", "x", "replays/renders/.hidden.mp4",
       "replays/renders/.hidden.part.mp4"},
      {"no name at all", "", "", nullptr, nullptr},
      {"a folder in the name", "a/b", "x", nullptr, nullptr},
      {"a Windows folder in the name", "a\\b", "x", nullptr, nullptr},
      {"a drive", "c:video", "x", nullptr, nullptr},
      {"the parent folder", "..", "x", nullptr, nullptr},
      {"a trailing dot", "video.", "x", nullptr, nullptr},
      {"a control character", "vi\ndeo", "x", nullptr, nullptr},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto paths = renderPaths(c.outputName, c.replayName);
    // A row whose acceptance differs from the expected one ends the test here, before a null
    // `video` could be compared; rows rightly refused have no paths to check and are skipped
    // below.
    ASSERT_EQ(paths.has_value(), c.video != nullptr);
    if (!paths) continue;
    EXPECT_EQ(paths->video, c.video);
    EXPECT_EQ(paths->partial, c.partial);
  }
  // The click track, the log and the exit code take the video's base name in the same folder. The
  // empty replay name does no harm, since an output name is given.
  const auto paths = renderPaths("run", "");
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->clicks, "replays/renders/run.wav");
  EXPECT_EQ(paths->log, "replays/renders/run.log");
  EXPECT_EQ(paths->exitCode, "replays/renders/run.exit");
}

TEST(EncoderCommand, FillsEveryPlaceholder) {
  // The input size differs from the output size so that a mix-up of the two shows in the expanded
  // text.
  EncoderValues values;
  values.encoder = "C:\\tools\\ffmpeg.exe";
  values.inputWidth = 1280;
  values.inputHeight = 720;
  values.width = 640;
  values.height = 360;
  values.rate = 60;
  values.output = "replays/renders/run.part.mp4";
  std::string expanded, error;
  ASSERT_TRUE(usesEncoderPlaceholder(defaultEncoderCommand));
  ASSERT_TRUE(expandEncoderCommand(defaultEncoderCommand, values, expanded, error)) << error;
  EXPECT_EQ(expanded,
            "\"C:\\tools\\ffmpeg.exe\" -nostdin -y -loglevel error -f rawvideo -pix_fmt bgra -video_size 1280x720 "
            "-framerate 60 -i - -s 640x360 -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p "
            "\"replays/renders/run.part.mp4\"");
  // Placeholders that touch are filled with nothing put between them: 640x360 and 60 become
  // 640x36060. `expanded` still holds the previous command, so this also shows that the result
  // replaces the old text.
  ASSERT_TRUE(expandEncoderCommand("enc {size}{rate}", values, expanded, error));
  EXPECT_EQ(expanded, "enc 640x36060");
  EXPECT_FALSE(usesEncoderPlaceholder("/usr/bin/ffmpeg -i -"));
}

TEST(EncoderCommand, RefusesWhatItCannotFill) {
  const struct {
    const char* name;
    const char* command;
    const char* problem;
  } cases[] = {
      {"unknown placeholder", "ffmpeg -s {resolution}", "unknown placeholder {resolution}"},
      {"unclosed brace", "ffmpeg -s {size", "a '{' without '}'"},
      {"the mux's audio in the encoder's command", "ffmpeg {audio_inputs} -filter_complex {audio_filter}",
       "unknown placeholder {audio_inputs}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expanded, error;
    // Default values are enough, because the fault lies in the command's own text.
    EXPECT_FALSE(expandEncoderCommand(c.command, EncoderValues{}, expanded, error));
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
  }
}

TEST(RenderProgress, FramesOfTotalSpeedAndTimeLeft) {
  // Speed is written / rate / elapsed, and the time left is (expected - written) / rate / speed,
  // rounded up. For 30 of 100 frames at 60 after 1 s that is 0.5x, then 70 / 60 / 0.5 = 2.33,
  // shown as 3 s. With nothing written or no time passed there is no speed to show, and an
  // expected count of 0 means that the total is not known.
  const struct {
    const char* name;
    uint64_t written, expected;
    double elapsed;
    int rate;
    const char* text;
  } cases[] = {
      {"nothing written yet", 0, 600, 0.5, 60, "Frames 0 of 600"},
      {"twice real time", 120, 600, 1.0, 60, "Frames 120 of 600, 2.0x real time, 4 s left"},
      {"slower than real time, a part second rounds up", 30, 100, 1.0, 60,
       "Frames 30 of 100, 0.5x real time, 3 s left"},
      {"minutes left", 600, 36600, 10.0, 60, "Frames 600 of 36600, 1.0x real time, 10 min 00 s left"},
      {"the total is not known", 240, 0, 2.0, 60, "Frames 240, 2.0x real time"},
      {"past the expected end, the end is not known", 700, 600, 2.0, 60, "Frames 700 of 600, 5.8x real time"},
      {"at the expected end", 600, 600, 2.0, 60, "Frames 600 of 600, 5.0x real time, 0 s left"},
      {"a 30 fps video counts its own seconds", 60, 90, 1.0, 30, "Frames 60 of 90, 2.0x real time, 1 s left"},
      {"no time has passed", 5, 10, 0.0, 60, "Frames 5 of 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderProgressText(renderProgress(c.written, c.expected, c.elapsed, c.rate)), c.text);
  }
}

TEST(RenderProgress, VideoFramesOfTheLevelsFrames) {
  // Frames 0, 4, up to 996 are kept, which makes 996 / 4 + 1 = 250; one more frame in the level
  // adds frame 1000, so the division rounds up.
  EXPECT_EQ(videoFramesOf(1000, 4), 250u);
  EXPECT_EQ(videoFramesOf(1001, 4), 251u);  // the level's first frame is kept, then every 4th
  EXPECT_EQ(videoFramesOf(1, 4), 1u);
  EXPECT_EQ(videoFramesOf(0, 4), 0u);  // not known
  // A ratio of 0 gives 0 as well, the same answer as for a length that is not known.
  EXPECT_EQ(videoFramesOf(100, 0), 0u);
}

}  // namespace
