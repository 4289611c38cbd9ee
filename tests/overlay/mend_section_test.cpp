// The bot window's "Mend" section: Take Over only while a replay plays in a running level, its
// first-press option and the choice of the player recorded live.
#include <memory>

#include "core/bot_state.h"
#include "core/live_player.h"
#include "core/take_over.h"
#include "host/host_objects.h"
#include "overlay_ui.h"

namespace {

using MendSection = OverlayUi;

void makeReplay() {
  bot.currentReplay = std::make_unique<Replay>();
  bot.currentReplay->name = "run";
  bot.currentReplay->frameInterval = 1.0f / 60.0f;
  bot.currentReplay->speed = 1.0f;
  bot.currentReplay->inputs = {makeInput(0, true, true), makeInput(3, false, true), makeInput(9, true, true)};
}

TEST_F(MendSection, IsClosedAtFirstAndOpenShowsItsControls) {
  makeReplay();
  frame();
  EXPECT_EQ(find(UiWindow::Bot, "Take Over (F8)"), nullptr);
  ASSERT_TRUE(click(UiWindow::Bot, "Mend"));
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, "[ Take Over (F8) ]")) << text(UiWindow::Bot);
  EXPECT_TRUE(hasLine(UiWindow::Bot, "[ ] Take over on my first press")) << text(UiWindow::Bot);
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Playback: record live")) << text(UiWindow::Bot);
  EXPECT_TRUE(hasLine(UiWindow::Bot, "(x) neither ( ) player one ( ) player two")) << text(UiWindow::Bot);
}

TEST_F(MendSection, TakeOverActsOnlyWhileAReplayPlaysInARunningLevel) {
  makeReplay();
  alignas(8) unsigned char layer[64] = {};  // stands for the game's layer: nothing is held, so nothing reaches it
  bot.currentLayer = reinterpret_cast<LevelLayer*>(layer);
  frame();
  ASSERT_TRUE(click(UiWindow::Bot, "Mend"));
  bot.mode = BotMode::Playback;  // no level runs: the button is disabled
  click(UiWindow::Bot, "Take Over (F8)");
  EXPECT_EQ(bot.mode, BotMode::Playback);
  EXPECT_EQ(bot.currentReplay->inputs.size(), 3u);

  bot.levelActive = true;
  bot.frameCounter = 5;
  bot.nextInput = 2;
  ASSERT_TRUE(click(UiWindow::Bot, "Take Over (F8)"));
  EXPECT_EQ(bot.mode, BotMode::Record);
  EXPECT_EQ(bot.currentReplay->inputs.size(), 2u);
  EXPECT_EQ(bot.currentReplay->name, "run mended");
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Current Replay Name:  run mended")) << text(UiWindow::Bot);
}

TEST_F(MendSection, TheOptionAndTheLiveChoiceSetTheirFields) {
  makeReplay();
  frame();
  ASSERT_TRUE(click(UiWindow::Bot, "Mend"));
  ASSERT_TRUE(click(UiWindow::Bot, "Take over on my first press"));
  EXPECT_TRUE(takeOver.onFirstPress);
  ASSERT_TRUE(click(UiWindow::Bot, "player two"));
  EXPECT_EQ(livePlayer.choice, LiveChoice::PlayerTwo);
  ASSERT_TRUE(click(UiWindow::Bot, "player one"));
  EXPECT_EQ(livePlayer.choice, LiveChoice::PlayerOne);
  ASSERT_TRUE(click(UiWindow::Bot, "neither"));
  EXPECT_EQ(livePlayer.choice, LiveChoice::None);
  EXPECT_EQ(bot.mode, BotMode::Disabled);  // nothing else happens
}

}  // namespace
