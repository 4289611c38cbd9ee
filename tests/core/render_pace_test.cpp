// The pace of a rendered level: the engine's interval while a render runs, back to the replay's
// step when the render ends before the level does, and the level's own interval at its end.
#include <gtest/gtest.h>

#include <cstring>

#include "core/fixed_step.h"
#include "core/handlers.h"
#include "core/render_pace.h"
#include "host/engine_native.h"
#include "render/render_session.h"
#include "tests/core/fake_game.h"

namespace {

const double replayStep60 = static_cast<double>(1.0f / 60.0f);

// Three different intervals are in play: the level's own 1/75, the replay's 1/60 and
// fastRenderInterval. Whichever one the engine holds shows who set the pace last.
class RenderPace : public FakeGameTest {
 protected:
  void SetUp() override {
    FakeGameTest::SetUp();
    render.settings = RenderSettings{};
    std::strcpy(render.settings.outputName, "paced");
    // The render state is global and outlives a test, so it is reset here as well as in TearDown.
    render.phase = RenderPhase::Idle;
    gameSetsInterval(1.0 / 75.0);
    useReplay({{30, 0.0f, 1, true, true}, {90, 0.0f, 1, false, true}});
    bot.mode = BotMode::Playback;
    renderSetEnabled(true);
  }
  void TearDown() override {
    render.phase = RenderPhase::Idle;
    render.settings = RenderSettings{};
    FakeGameTest::TearDown();
  }
};

TEST_F(RenderPace, ARenderRunsUnpacedAndTheLevelsEndPutsItsIntervalBack) {
  onOpenLevel(&game.layer, &game.info);
  ASSERT_EQ(render.phase, RenderPhase::Armed) << renderMessage();
  EXPECT_EQ(nativeEngine.applicationInterval, fastRenderInterval);
  EXPECT_EQ(nativeEngine.directorInterval, 1.0 / 75.0);  // what the game reads stays its own
  EXPECT_EQ(render.expectedFrames, 91u);                 // up to the last input's frame
  onStepFrame(&game.layer, 0.5f);
  EXPECT_EQ(nativeEngine.applicationInterval, fastRenderInterval);
  EXPECT_EQ(game.steps.back(), 1.0f / 60.0f);  // the physics keeps the fixed step
  onFinishLevel(&game.layer);
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 75.0);
}

TEST_F(RenderPace, LeavingTheLevelPutsItsIntervalBack) {
  onOpenLevel(&game.layer, &game.info);
  ASSERT_EQ(nativeEngine.applicationInterval, fastRenderInterval);
  onLeaveLevel(&game.layer);
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 75.0);
  onOpenLevel(&game.layer, &game.info);  // the next entry takes the level's, not the render's
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 75.0);
}

// end is a plain function pointer, so the lambdas in the table capture nothing and act on the
// global state.
struct EndRow {
  const char* what;
  void (*end)();
};
const EndRow endRows[] = {
    {"the render failed", [] { renderFail("the encoder exited early"); }},
    {"render was switched off before the first frame", [] { renderSetEnabled(false); }},
    {"the playback became inaccurate", [] { bot.inaccuratePlayback = true; }},
};

// A render that ends early leaves playback running, so the next frame step goes to the replay's
// 1/60 and not to the level's 1/75.
TEST_F(RenderPace, ARenderThatEndsBeforeTheLevelGivesThePlaybackItsPaceBack) {
  for (const EndRow& row : endRows) {
    SCOPED_TRACE(row.what);
    // The rows share one fixture, so whatever the row before switched off or marked has to be
    // undone before the next entry.
    render.phase = RenderPhase::Idle;
    bot.inaccuratePlayback = false;
    renderSetEnabled(true);
    onOpenLevel(&game.layer, &game.info);
    ASSERT_EQ(nativeEngine.applicationInterval, fastRenderInterval);
    row.end();
    onStepFrame(&game.layer, 0.5f);
    EXPECT_EQ(nativeEngine.applicationInterval, replayStep60);
    onLeaveLevel(&game.layer);
  }
}

TEST_F(RenderPace, TheLevelKeepsThePlaybacksPaceWhenTheRenderIsNotFast) {
  const struct {
    const char* what;
    void (*set)();
  } rows[] = {
      {"a real-time render", [] { render.settings.realTime = true; }},
      {"an inaccurate playback, which would advance by the measured time", [] { bot.inaccuratePlayback = true; }},
      {"no render", [] { renderSetEnabled(false); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    render.phase = RenderPhase::Idle;
    render.settings.realTime = false;
    bot.inaccuratePlayback = false;
    renderSetEnabled(true);
    // The row's change follows the resets, which would wipe it out, and precedes level entry,
    // where the pace is chosen.
    row.set();
    onOpenLevel(&game.layer, &game.info);
    onStepFrame(&game.layer, 0.5f);
    EXPECT_EQ(nativeEngine.applicationInterval, replayStep60);
    onLeaveLevel(&game.layer);
  }
}

// No further frame step runs here, so endRenderPace is called directly once the render is
// abandoned. Calling it a second time must leave the replay's pace in place.
TEST_F(RenderPace, TheBotLeavingTheGameDuringARenderLeavesThePlaybacksPace) {
  onOpenLevel(&game.layer, &game.info);
  ASSERT_EQ(nativeEngine.applicationInterval, fastRenderInterval);
  renderAbandon("the bot was taken out of the game");
  endRenderPace();
  EXPECT_EQ(nativeEngine.applicationInterval, replayStep60);
  endRenderPace();  // nothing of the render's is left to undo
  EXPECT_EQ(nativeEngine.applicationInterval, replayStep60);
}

}  // namespace
