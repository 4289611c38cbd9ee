/*
 * Runs the overlay's windows without a platform: each frame() feeds the mouse, draws the four
 * windows between NewFrame and Render, and keeps what they showed. Two channels fill that record:
 * the library's test-engine hooks append items through the shared `recording` pointer, and its
 * text log is caught in a memory stream for each window but Inputs. Lookups and clicks then work
 * on the record of the last frame, so something must be drawn before it can be found. The fixtures
 * reset the program's global state first and create the UI context after it, and take them down in
 * the opposite order.
 */
#include "overlay_ui.h"
#include "core/frame_interval.h"

#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <sstream>

#include "core/bot_state.h"
#include "core/input_edits.h"
#include "core/live_player.h"
#include "core/mended_name.h"
#include "core/status_line.h"
#include "core/take_over.h"
#include "host/engine_native.h"
#include "overlay/inputs_window.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_style.h"
#include "overlay/overlay_windows.h"
#include "overlay/windows_folder.h"
#include "platform/os_files_native.h"
#include "time/audio_speed.h"
#include "time/clock_speed.h"
#include "tweaks/code_patches.h"

namespace {

// Null means that the hooks ignore what they are told. OverlayUi::frame() points it at its own
// record and clears it at the end, which also ends a recording begun with recordUiItems.
UiFrame* recording = nullptr;  // the frame the test-engine hooks write into

const char* windowName(UiWindow window) {
  switch (window) {
    case UiWindow::Bot: return "info";
    case UiWindow::Utilities: return "utilities";
    case UiWindow::Hacks: return "hacks";
    case UiWindow::Inputs: return "Inputs";
  }
  return "";
}

// Searches from the back, so that the latest submission wins when an id occurs twice in a frame.
// Callers must have checked that `recording` is set.
UiItem* itemOf(ImGuiID id) {
  for (auto it = recording->items.rbegin(); it != recording->items.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

}  // namespace

// The library's test-engine hooks.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* context, const ImRect& rect, ImGuiID id) {
  if (!recording) return;
  UiItem item;
  item.id = id;
  item.window = context->CurrentWindow ? context->CurrentWindow->Name : "";
  item.rect = rect;
  recording->items.push_back(item);
}

// The library adds an item first and reports its label and flags afterwards, so this completes a
// record made by ItemAdd. An id with no record is dropped, and an item that never reports keeps an
// empty label.
void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  if (!recording) return;
  if (UiItem* item = itemOf(id)) {
    item->label = label;
    item->flags = flags;
  }
}

// The library calls these two when built with its hooks, so they must exist for the program to
// link.
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}
const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }

void recordUiItems(UiFrame* frame) { recording = frame; }

// Labels are compared whole, including a "##" part, and the first of several equal ones is
// returned. The pointer leads into the frame's vector and dies with it.
const UiItem* findUiItem(const UiFrame& frame, const std::string& window, const std::string& label) {
  for (const UiItem& item : frame.items)
    if (item.window == window && item.label == label) return &item;
  return nullptr;
}

void FreshBotState::SetUp() {
  // A fatal failure here makes the test framework skip the test's body.
  ASSERT_TRUE(folder_.enter("dava-overlay"));
  bot = BotState{};
  takeOver = TakeOverState{};
  pendingMendedName = PendingMendedName{};
  livePlayer = LivePlayerState{};
  nativeEngine = NativeEngine{};
  frameIntervalState = FrameIntervalState{};
  nativeFiles = NativeFiles{};
  overlay = OverlayState{};
  statusLine = StatusLine{};
  inputEdits = InputEditHistory{};
  inputsWindow = InputsWindowState{};
  nativeWindowsFolder = nullptr;
  // From here on single fields are reset, not whole objects, so a field added to these three needs
  // its own line or its value leaks into the next test.
  clockSpeed.clockFactor = 1.0;
  audioSpeed.audioSpeedEnabled = false;
  audioSpeed.lastChannel = nullptr;
  audioSpeed.fmodSetPitch = nullptr;
  tweaks.fastRespawn = false;
  tweaks.disableDeathEffect = false;
  tweaks.deathEffectSuppressed = false;
  tweaks.practiceMusic = false;
}

void FreshBotState::TearDown() {
  bot = BotState{};
  inputEdits = InputEditHistory{};
  inputsWindow = InputsWindowState{};
  takeOver = TakeOverState{};
  pendingMendedName = PendingMendedName{};
  livePlayer = LivePlayerState{};
  // A test may have pointed this at a local string that no longer exists.
  nativeWindowsFolder = nullptr;
  folder_.leave();
}

void OverlayUi::SetUp() {
  // The base has to come first: it replaces the overlay's state, which would discard the font
  // pointers that setupOverlayStyle stores.
  FreshBotState::SetUp();
  restartUi();
}

void OverlayUi::restartUi() {
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
  ImGui::CreateContext();
  // The flag is part of the context and is lost with it, so each new one has to be told to call
  // the hooks.
  GImGui->TestEngineHookItems = true;
  ImGui::GetIO().IniFilename = nullptr;  // no settings file from the tests
  setupOverlayStyle();
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // The pixels are not used. Asking for them builds the font atlas, which a renderer would
  // otherwise do and which NewFrame requires.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

void OverlayUi::TearDown() {
  ImGui::DestroyContext();
  FreshBotState::TearDown();
}

const UiFrame& OverlayUi::frame(ImVec2 mouse, bool buttonDown) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display_;
  io.DeltaTime = 1.0f / 60.0f;
  io.MousePos = mouse;
  io.MouseDown[0] = buttonDown;

  // Frees the previous record, so a UiItem pointer from an earlier find() is invalid from here on.
  last_ = UiFrame();
  recording = &last_;
  ImGui::NewFrame();
  const std::pair<UiWindow, void (*)()> windows[] = {{UiWindow::Bot, drawBotWindow},
                                                     {UiWindow::Utilities, drawUtilitiesWindow},
                                                     {UiWindow::Hacks, drawHacksWindow},
                                                     {UiWindow::Inputs, drawInputsWindow}};
  // The library's log runs from here to the window's End, which finishes it; as a console log
  // it writes into a stream of the test's own.
  for (const auto& [window, draw] : windows) {
    // While the library logs, its list clipper builds every row: the Inputs window, whose rows
    // are clipped, is not logged.
    if (window == UiWindow::Inputs) {
      draw();
      // The empty entry keeps text() from throwing for this window, since it looks the window up
      // with at().
      last_.text[window] = "";
      continue;
    }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    if (!stream) {
      ADD_FAILURE() << "no memory stream for the log";
      draw();
      continue;
    }
    ImGui::LogBegin(ImGuiLogType_TTY, -1);
    // LogBegin has just chosen standard output; the swap must come before draw() for the text to
    // land in the stream.
    GImGui->LogFile = stream;
    draw();
    // A window's End may already have finished the log; this covers a draw that left it running.
    if (GImGui->LogEnabled) ImGui::LogFinish();
    // Closing completes `buffer` and `size`, so both are read only afterwards. The buffer then
    // belongs to the caller, hence the free.
    std::fclose(stream);
    last_.text[window] = std::string(buffer, size);
    std::free(buffer);
  }
  ImGui::EndFrame();
  ImGui::Render();
  recording = nullptr;
  return last_;
}

const UiItem* OverlayUi::find(UiWindow window, const std::string& label) const {
  return findUiItem(last_, windowName(window), label);
}

bool OverlayUi::click(UiWindow window, const std::string& label) {
  const UiItem* item = find(window, label);
  if (!item) {
    // The last frame may be older than the state the test has just changed, so one fresh frame is
    // drawn before giving up.
    frame();
    item = find(window, label);
    if (!item) return false;
  }
  // The centre is copied before the next frame() destroys the item. The first frame lets the
  // library notice the hover, the second presses, and the third releases, which is when a button
  // fires.
  const ImVec2 centre = item->rect.GetCenter();
  frame(centre, false);
  frame(centre, true);
  frame(centre, false);
  return true;
}

bool OverlayUi::type(UiWindow window, const std::string& label, const std::string& characters, bool leave) {
  if (!click(window, label)) return false;
  // Each byte is passed as one character, so only ASCII text arrives as written. The cast keeps a
  // byte above 127 from turning into a huge number through its sign.
  for (char c : characters) ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
  frame();
  if (leave) {  // a click on the empty display ends the editing
    frame(ImVec2(1000, 700), false);
    frame(ImVec2(1000, 700), true);
    frame(ImVec2(1000, 700), false);
  }
  return true;
}

bool OverlayUi::typeUtf16(UiWindow window, const std::string& label, const std::u16string& units) {
  if (!click(window, label)) return false;
  // A character beyond 16 bits comes as two units, which the library joins: D83C and DFAE become
  // U+1F3AE. Both are queued before the one frame that reads them.
  for (char16_t unit : units) ImGui::GetIO().AddInputCharacterUTF16(unit);
  frame();
  frame(ImVec2(1000, 700), false);
  frame(ImVec2(1000, 700), true);
  frame(ImVec2(1000, 700), false);
  return true;
}

namespace {

std::string withoutTrailingBlanks(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

// Compares whole lines, not parts, and blanks at the start count. For the Inputs window it is
// always false, as no text is captured there.
bool OverlayUi::hasLine(UiWindow window, const std::string& line) const {
  std::istringstream lines(text(window));
  for (std::string each; std::getline(lines, each);)
    if (withoutTrailingBlanks(each) == withoutTrailingBlanks(line)) return true;
  return false;
}
