// The bot window's Render section in a game window of 960 x 600, the stand-in's: every field can
// be reached, and a long failure is read whole, wrapped to the window's width.
#include <cstring>
#include <string>

#include "core/bot_state.h"
#include "overlay_ui.h"
#include "render/render_session.h"

namespace {

class RenderSection : public OverlayUi {
 protected:
  void SetUp() override {
    OverlayUi::SetUp();
    display_ = ImVec2(960, 600);
    render.settings = RenderSettings{};
    render.phase = RenderPhase::Idle;
    // A replay, so that its summary and tools stand above the section, as when rendering.
    bot.currentReplay = std::make_unique<Replay>();
    bot.currentReplay->name = "run";
    bot.currentReplay->frameInterval = 1.0f / 60.0f;
    bot.currentReplay->speed = 1.0f;
    frame();
    ASSERT_TRUE(click(UiWindow::Bot, "Render"));
    frame();
  }
  void TearDown() override {
    render.phase = RenderPhase::Idle;
    render.settings = RenderSettings{};
    OverlayUi::TearDown();
  }
  ImGuiWindow* window() const { return ImGui::FindWindowByName("info"); }
};

const char* const longFailure =
    "cannot start the encoder: no program C:/Program Files/Some encoder folder of a long name/bin/ffmpeg.exe";

TEST_F(RenderSection, EveryFieldCanBeScrolledIntoTheGameWindow) {
  renderFail(longFailure);  // a few lines more above the fields
  frame();
  ASSERT_NE(find(UiWindow::Bot, "Mux"), nullptr);
  EXPECT_LE(window()->Pos.y + window()->Size.y, 600.0f) << "the window reaches below the game window";
  // As the mouse wheel does, once the window has fitted the new lines: down to its content's end.
  frame();
  ImGui::SetScrollY(window(), window()->ScrollMax.y);
  frame();
  frame();
  const float bottom = window()->Pos.y + window()->Size.y;
  for (const char* label : {"Real time", "Output name", "Clickpack", "Encoder", "Mux"}) {
    SCOPED_TRACE(label);
    const UiItem* item = find(UiWindow::Bot, label);
    ASSERT_NE(item, nullptr);
    EXPECT_LE(item->rect.Max.y, std::min(bottom, 600.0f));
  }
}

TEST_F(RenderSection, AFailureIsWrappedToTheWindowsWidth) {
  renderFail(longFailure);
  frame();
  frame();
  const ImGuiWindow* info = window();
  EXPECT_LE(info->ContentSize.x, info->Size.x - 2 * ImGui::GetStyle().WindowPadding.x)
      << "a line reaches past the window's right edge";
  EXPECT_EQ(info->Size.x, 350.0f);
  // Every word is shown.
  for (const char* word : {"failed:", "encoder:", "long", "ffmpeg.exe"})
    EXPECT_NE(text(UiWindow::Bot).find(word), std::string::npos) << word << " in " << text(UiWindow::Bot);
}

}  // namespace
