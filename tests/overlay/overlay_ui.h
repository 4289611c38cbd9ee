#pragma once
// A headless UI for the overlay's windows: the library's context without platform back ends,
// a 1024 x 768 display (or another that the test sets), frames of 1/60 s, and the mouse and keyboard fed frame by frame. The
// library is built with its test-engine hooks, through which every interactive item reports its
// rectangle, label and check state; the text each window shows is captured with the library's
// own text log, one window at a time.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "tests/support/temp_current_folder.h"

// Exact comparison and printing of the library's vectors in assertions.
inline bool operator==(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const ImVec2& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ")"; }

struct UiItem {
  ImGuiID id = 0;                  // the library's identity of the item
  std::string window;              // name of the window it is in
  std::string label;               // its label as passed to the widget
  ImRect rect;                     // its rectangle on the display
  ImGuiItemStatusFlags flags = 0;  // status flags of the frame, with Checked for check boxes
};

// The overlay's windows by name, in drawing order.
enum class UiWindow { Bot, Utilities, Hacks, Inputs };

// One frame's record: items in submission order and each window's text.
struct UiFrame {
  std::vector<UiItem> items;
  std::map<UiWindow, std::string> text;  // the window's text, one line per row
};

// Lets the hooks record the items of the frames that follow into `frame` (nullptr: stop), for
// frames the tests do not run through OverlayUi (the overlay host's own).
void recordUiItems(UiFrame* frame);
// The item of that label in the named window of a recorded frame, or nullptr.
const UiItem* findUiItem(const UiFrame& frame, const std::string& window, const std::string& label);

// Puts the bot, the engine, the file seam's records, the overlay and the switches back to their
// values at load, and runs the test in a fresh temporary current directory.
class FreshBotState : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  TempCurrentFolder folder_;
};

// Creates the UI context with the overlay's style (fonts as setupOverlayStyle finds them) and
// destroys it at the end of the test.
class OverlayUi : public FreshBotState {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new UI context set up again, after the test changed what setupOverlayStyle finds.
  void restartUi();

  // Runs one frame of the three windows with the mouse at `mouse`, the left button as given.
  const UiFrame& frame(ImVec2 mouse = ImVec2(-1, -1), bool buttonDown = false);
  // The item of that label in the last frame's window, or nullptr.
  const UiItem* find(UiWindow window, const std::string& label) const;
  // Hovers, presses (held for a frame) and releases the mouse on the item: three frames. False
  // when the item was not shown.
  bool click(UiWindow window, const std::string& label);
  // Clicks a text field, types the characters (one frame) and clicks away.
  bool type(UiWindow window, const std::string& label, const std::string& characters, bool leave = true);
  // The same with UTF-16 units, one per WM_CHAR, as the Win32 back end hands them on.
  bool typeUtf16(UiWindow window, const std::string& label, const std::u16string& units);
  // The text of a window in the last frame.
  const std::string& text(UiWindow window) const { return last_.text.at(window); }
  // Whether a line of the window's text is `line`, both without trailing blanks.
  bool hasLine(UiWindow window, const std::string& line) const;

  UiFrame last_;
  ImVec2 display_ = ImVec2(1024, 768);  // the game window's size the frames are drawn for
};
