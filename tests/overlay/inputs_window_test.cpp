// The "Inputs" window: shown from the bot window, its rows (only those in view), the current
// frame's mark, and what its buttons and fields do to the current Replay and its file.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bot_state.h"
#include "core/input_edits.h"
#include "core/status_line.h"
#include "overlay/inputs_window.h"
#include "overlay_ui.h"
#include "replay/replay_codec.h"

namespace {

class InputsWindow : public OverlayUi {
 protected:
  Replay& useReplay(std::vector<Input> inputs, const std::string& name = "run") {
    bot.currentReplay = std::make_unique<Replay>();
    bot.currentReplay->name = name;
    bot.currentReplay->inputs = std::move(inputs);
    bot.currentReplay->frameInterval = 1.0f / 60.0f;
    bot.currentReplay->speed = 1.0f;
    return *bot.currentReplay;
  }
  // Opens the window with the bot window's button.
  void open() {
    ASSERT_TRUE(click(UiWindow::Bot, "Inputs"));
    frame();
    ASSERT_TRUE(inputsWindow.open);
  }
  // The rows of the list built in the last frame (the items of its child window).
  std::vector<UiItem> rows() const {
    std::vector<UiItem> found;
    for (const UiItem& item : last_.items)
      if (item.window.rfind("Inputs/##rows", 0) == 0) found.push_back(item);
    return found;
  }
  const UiItem* row(const std::string& text) const {
    for (const UiItem& item : last_.items)
      if (item.window.rfind("Inputs/##rows", 0) == 0 && item.label == text) return &item;
    return nullptr;
  }
  bool clickRow(const std::string& text) {
    const UiItem* item = row(text);
    if (!item) return false;
    const ImVec2 centre = item->rect.GetCenter();
    frame(centre, false);
    frame(centre, true);
    frame(centre, false);
    return true;
  }
  std::string inputs() const {
    std::string words;
    for (const Input& input : bot.currentReplay->inputs) {
      if (!words.empty()) words += ' ';
      words += std::to_string(input.frame) + (input.pressed ? "P" : "R") + (input.playerFlag ? "1" : "2");
    }
    return words;
  }
};

std::string rowText(size_t index, int32_t frame, int player, bool pressed) {
  char text[64];
  std::snprintf(text, sizeof text, "%7lu %9ld     %d    %s", static_cast<unsigned long>(index),
                static_cast<long>(frame), player, pressed ? "press" : "release");
  return text;
}

std::vector<Input> manyInputs(size_t count) {
  std::vector<Input> inputs;
  for (size_t i = 0; i < count; ++i) inputs.push_back(makeInput(static_cast<int32_t>(i * 3), i % 2 == 0, true));
  return inputs;
}

// Whether any window drawn under that name's prefix holds a vertex of that colour.
bool drawsColourIn(const char* prefix, ImU32 colour) {
  for (ImGuiWindow* window : GImGui->Windows) {
    if (std::strncmp(window->Name, prefix, std::strlen(prefix)) != 0 || !window->WasActive) continue;
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
      if (vertex.col == colour) return true;
  }
  return false;
}

const ImU32 cyan = IM_COL32(0, 255, 255, 255);

TEST_F(InputsWindow, TheBotWindowsButtonShowsAndHidesItAndMovesNothingBelow) {
  useReplay({makeInput(10, true, true)});
  frame();
  EXPECT_EQ(find(UiWindow::Inputs, "Press 1"), nullptr);
  const UiItem* disable = find(UiWindow::Bot, "Disable");
  ASSERT_NE(disable, nullptr);
  // Top 10, padding 15, then the title, name and rate lines, 13 pixels of the built-in font
  // and 8 of spacing each: the small button keeps the rate line as high as its text.
  EXPECT_EQ(disable->rect.Min.y, 10 + 15 + 3 * (13 + 8));
  open();
  EXPECT_NE(find(UiWindow::Inputs, "Press 1"), nullptr);
  EXPECT_NE(find(UiWindow::Inputs, "##goto"), nullptr);
  EXPECT_NE(find(UiWindow::Inputs, "##saveName"), nullptr);
  ASSERT_TRUE(click(UiWindow::Bot, "Inputs"));
  frame();
  EXPECT_EQ(find(UiWindow::Inputs, "Press 1"), nullptr);
}

TEST_F(InputsWindow, ListsFramePlayerAndActionAndBuildsOnlyTheRowsInView) {
  useReplay({makeInput(10, true, true), makeInput(25, true, false), makeInput(40, false, true)});
  open();
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(rows()[0].label, rowText(0, 10, 1, true));
  EXPECT_EQ(rows()[1].label, rowText(1, 25, 2, true));
  EXPECT_EQ(rows()[2].label, rowText(2, 40, 1, false));

  useReplay(manyInputs(100000));
  frame();
  const size_t built = rows().size();
  EXPECT_GT(built, 5u);
  EXPECT_LT(built, 60u);
  EXPECT_EQ(rows().front().label, rowText(0, 0, 1, true));
}

TEST_F(InputsWindow, GoToFrameBringsTheRowIntoViewAndSelectsIt) {
  useReplay(manyInputs(100000));
  open();
  ASSERT_TRUE(type(UiWindow::Inputs, "##goto", "150000"));
  ASSERT_TRUE(click(UiWindow::Inputs, "Go to frame"));
  frame();
  EXPECT_EQ(inputsWindow.selected, 50000);
  EXPECT_NE(row(rowText(50000, 150000, 1, true)), nullptr);
  EXPECT_EQ(row(rowText(0, 0, 1, true)), nullptr);
  EXPECT_EQ(inputsWindow.moveFrame, 150000);
}

TEST_F(InputsWindow, TheRowsAtTheCurrentFrameAreMarkedWhileALevelRuns) {
  useReplay({makeInput(10, true, true), makeInput(20, false, true)});
  bot.frameCounter = 20;
  open();
  EXPECT_FALSE(drawsColourIn("Inputs/", cyan));  // no level runs
  bot.levelActive = true;
  frame();
  EXPECT_TRUE(drawsColourIn("Inputs/", cyan));
  bot.frameCounter = 15;  // no input there: a line between the rows of 10 and 20
  frame();
  EXPECT_TRUE(drawsColourIn("Inputs/", cyan));
  bot.frameCounter = 21;  // after the last input: nothing
  frame();
  EXPECT_FALSE(drawsColourIn("Inputs/", cyan));
}

TEST_F(InputsWindow, PutsInAPressAtTheCurrentFrame) {
  useReplay({makeInput(10, true, true), makeInput(20, false, true)});
  bot.levelActive = true;
  bot.frameCounter = 30;
  open();
  ASSERT_TRUE(click(UiWindow::Inputs, "Press 1"));
  EXPECT_EQ(inputs(), "10P1 20R1 30P1");
  ASSERT_TRUE(click(UiWindow::Inputs, "Release 2"));  // a release of a button that is up: a repeat
  frame();
  EXPECT_EQ(inputs(), "10P1 20R1 30P1");
  EXPECT_TRUE(inputsWindow.pending);
  EXPECT_NE(find(UiWindow::Inputs, "Mend"), nullptr);
  ASSERT_TRUE(click(UiWindow::Inputs, "Refuse"));
  EXPECT_EQ(inputs(), "10P1 20R1 30P1");
  EXPECT_TRUE(statusLine.failed);
  EXPECT_NE(statusLine.text.find("would be a second release in a row"), std::string::npos) << statusLine.text;
  ASSERT_TRUE(click(UiWindow::Inputs, "Press 1"));  // pressed already: mended with a release before it
  ASSERT_TRUE(click(UiWindow::Inputs, "Mend"));
  EXPECT_EQ(inputs(), "10P1 20R1 30P1 30R1 30P1");
  EXPECT_FALSE(inputsWindow.pending);
  ASSERT_TRUE(click(UiWindow::Inputs, "Undo (2)###undo"));
  ASSERT_TRUE(click(UiWindow::Inputs, "Undo (1)###undo"));
  EXPECT_EQ(inputs(), "10P1 20R1");
}

// The waiting edit names places in the list it was planned on: after an import it is not made.
TEST_F(InputsWindow, AWaitingEditIsNotMadeOnAReplayThatChanged) {
  useReplay({makeInput(10, true, true), makeInput(20, false, true), makeInput(30, true, true)});
  open();
  ASSERT_TRUE(clickRow(rowText(1, 20, 1, false)));
  ASSERT_TRUE(click(UiWindow::Inputs, "Delete"));  // joins the holds: waits
  ASSERT_TRUE(inputsWindow.pending);
  useReplay({makeInput(5, true, false), makeInput(6, false, false)}, "other");
  ASSERT_TRUE(click(UiWindow::Inputs, "Mend"));
  EXPECT_EQ(inputs(), "5P2 6R2");
  EXPECT_TRUE(statusLine.failed);
  EXPECT_NE(statusLine.text.find("the replay has changed since"), std::string::npos) << statusLine.text;
  EXPECT_FALSE(inputsWindow.pending);
}

TEST_F(InputsWindow, MovesAndDeletesTheSelectedInput) {
  useReplay({makeInput(10, true, true), makeInput(20, false, true), makeInput(30, true, false)});
  open();
  ASSERT_TRUE(clickRow(rowText(2, 30, 2, true)));
  EXPECT_EQ(inputsWindow.selected, 2);
  ASSERT_TRUE(type(UiWindow::Inputs, "##frame", "5"));
  ASSERT_TRUE(click(UiWindow::Inputs, "Move"));
  EXPECT_EQ(inputs(), "5P2 10P1 20R1");
  frame();
  ASSERT_TRUE(clickRow(rowText(0, 5, 2, true)));
  ASSERT_TRUE(click(UiWindow::Inputs, "Delete"));
  EXPECT_EQ(inputs(), "10P1 20R1");
  frame();
  EXPECT_EQ(find(UiWindow::Inputs, "Delete"), nullptr);  // the selection went with its row
}

TEST_F(InputsWindow, SavesUnderTheNameAndAsksBeforeReplacingAFile) {
  useReplay({makeInput(10, true, true)}, "run");
  open();
  EXPECT_STREQ(inputsWindow.saveName, "run edited");
  std::strcpy(inputsWindow.saveName, "run mended");
  ASSERT_TRUE(click(UiWindow::Inputs, "Save as"));
  const auto bytesOf = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytesOf("replays/run mended.qfr"), encodeFrameReplay(*bot.currentReplay));
  EXPECT_EQ(bot.currentReplay->name, "run mended");
  EXPECT_EQ(statusLine.text, "saved replays\\run mended.qfr: 1 input");

  const std::vector<uint8_t> before = bytesOf("replays/run mended.qfr");
  bot.currentReplay->inputs.push_back(makeInput(20, false, true));
  ASSERT_TRUE(click(UiWindow::Inputs, "Save as"));
  frame();
  EXPECT_TRUE(inputsWindow.confirmReplace);
  EXPECT_EQ(bytesOf("replays/run mended.qfr"), before);
  ASSERT_TRUE(click(UiWindow::Inputs, "Keep it"));
  EXPECT_EQ(bytesOf("replays/run mended.qfr"), before);
  ASSERT_TRUE(click(UiWindow::Inputs, "Save as"));
  ASSERT_TRUE(click(UiWindow::Inputs, "Replace it"));
  EXPECT_EQ(bytesOf("replays/run mended.qfr"), encodeFrameReplay(*bot.currentReplay));
  EXPECT_FALSE(inputsWindow.confirmReplace);
}

}  // namespace
