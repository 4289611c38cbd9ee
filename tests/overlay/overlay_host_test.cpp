// The overlay host on the headless platform: the first-call set-up, hidden and visible frames,
// the input gating, the windows' places, and the real frame time.
#include <cmath>
#include <vector>

#include "host/engine_native.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "overlay/frame_time.h"
#include "overlay/input_gating.h"
#include "overlay/overlay_host.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_windows.h"
#include "overlay_ui.h"
#include "tests/support/named_rows.h"

namespace {

// Emptied in SetUp, so a test sees only its own presents, in call order.
std::vector<void*> presented;  // device contexts handed to the fake wglSwapBuffers
// The 7 is a marker: when present() returns 7, the result of the real swap function was handed
// through. Without such a function the result is 0.
int DAVA_STDCALL fakeSwapBuffers(void* deviceContext) {
  presented.push_back(deviceContext);
  return 7;
}

// An arbitrary non-null value that is only passed on and compared; the fake never dereferences it.
void* const gameDc = reinterpret_cast<void*>(0x1234);

// Derives from FreshBotState and not from OverlayUi, so no UI context exists until the first
// present() makes the host create one.
class OverlayHost : public FreshBotState {
 protected:
  void SetUp() override {
    FreshBotState::SetUp();
    presented.clear();
    // Has to follow FreshBotState::SetUp, which assigns a new OverlayState and would wipe the
    // pointer.
    overlay.realSwapBuffers = fakeSwapBuffers;
  }
  void TearDown() override {
    // A test that never presents, such as the one on gating before any set-up, has no context to
    // destroy.
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    FreshBotState::TearDown();
  }
  // One presented frame with the mouse where given.
  int present(ImVec2 mouse = ImVec2(-1, -1), bool buttonDown = false) {
    // Before the first call there is no context, so the mouse arguments of that call are dropped;
    // they count from the second call on.
    if (ImGui::GetCurrentContext()) {
      ImGui::GetIO().MousePos = mouse;
      ImGui::GetIO().MouseDown[0] = buttonDown;
    }
    return overlaySwapBuffers(gameDc);
  }
};

}  // namespace

TEST_F(OverlayHost, TheFirstFrameSetsUpWhileHiddenAndIsPresentedUnchanged) {
  EXPECT_EQ(present(), 7);
  EXPECT_TRUE(overlay.initialised);
  ImGuiContext* context = ImGui::GetCurrentContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(ImGui::GetStyle().WindowPadding, ImVec2(15, 15));  // the style came with the set-up
  EXPECT_EQ(ImGui::GetFrameCount(), 0);                        // hidden: no UI frame begun
  EXPECT_EQ(present(), 7);
  EXPECT_EQ(ImGui::GetCurrentContext(), context);  // never set up twice
  EXPECT_EQ(ImGui::GetFrameCount(), 0);
  EXPECT_EQ(presented, (std::vector<void*>{gameDc, gameDc}));
  EXPECT_TRUE(nativeEngine.touchDispatch);
  EXPECT_TRUE(overlay.keyboardPassThrough);
}

TEST_F(OverlayHost, AVisibleFrameBuildsTheThreeWindowsBeforeItIsPresented) {
  overlay.visible = true;
  EXPECT_EQ(present(), 7);
  EXPECT_EQ(ImGui::GetFrameCount(), 1);
  for (const char* name : {"info", "utilities", "hacks"}) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    ASSERT_NE(window, nullptr) << name;
    // The library keeps a window findable after it stops being drawn; Active shows that it was
    // begun in this very frame.
    EXPECT_TRUE(window->Active) << name;
  }
  // Draw data exists only once the frame has been rendered, so a vertex count above zero shows
  // that the frame was completed and not just begun.
  EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
  EXPECT_EQ(presented.size(), 1u);
}

TEST_F(OverlayHost, WithoutARealSwapFunctionNothingIsCalledThroughAnEmptyPointer) {
  overlay.realSwapBuffers = nullptr;
  overlay.visible = true;
  EXPECT_EQ(present(), 0);
  EXPECT_TRUE(overlay.initialised);
}

TEST_F(OverlayHost, AfterASetUpWhoseBackEndsFailedNoFrameIsBegunButFramesArePresented) {
  // The state after a partly failed set-up is built by hand: a context exists and initialised is
  // set, so drawingReady is what keeps the visible overlay from starting a frame.
  ImGui::CreateContext();
  overlay.initialised = true;  // the set-up ran, and a back end could not be set up
  overlay.drawingReady = false;
  overlay.visible = true;
  EXPECT_EQ(present(), 7);
  EXPECT_EQ(ImGui::GetFrameCount(), 0);
  EXPECT_TRUE(nativeEngine.touchDispatch);
}

namespace {
struct ClickRow {
  const char* what;
  bool visible;
  ImVec2 mouse;
  bool dispatch;
};
// The points follow from the window places tested below: info spans x 10 to 360, utilities 385 to
// 585, hacks 610 to 910 and y 10 to 410. So x = 372 falls in the 25 pixel gap after info, and
// (700, 600) lies under hacks. Moving or resizing a window means choosing these points again.
const ClickRow clickRows[] = {
    {"over the bot window", true, ImVec2(100, 100), false},
    {"over the utilities window", true, ImVec2(480, 100), false},
    {"below the hacks window", true, ImVec2(700, 600), true},
    {"in the gap between two windows", true, ImVec2(372, 100), true},
    {"hidden: the windows are not there", false, ImVec2(100, 100), true},
};
using ClicksReachTheGameOnlyOutsideTheVisibleWindows = RowsOn<OverlayHost, ClickRow>;
}  // namespace

TEST_P(ClicksReachTheGameOnlyOutsideTheVisibleWindows, Row) {
  const ClickRow& row = GetParam();
  overlay.visible = row.visible;
  // Two frames: the library decides about the mouse from the previous frame's windows.
  present(row.mouse);
  present(row.mouse);
  EXPECT_EQ(nativeEngine.touchDispatch, row.dispatch) << row.mouse.x << "," << row.mouse.y;
}
INSTANTIATE_TEST_SUITE_P(OverlayHost, ClicksReachTheGameOnlyOutsideTheVisibleWindows, testing::ValuesIn(clickRows),
                         RowName());

TEST_F(OverlayHost, KeysStayFromTheGameWhileAFieldIsEditedAndReturnWhenHidden) {
  overlay.visible = true;
  present();
  // The flag belongs to the context, so it can be set only after the first present() has created
  // one.
  GImGui->TestEngineHookItems = true;
  UiFrame recorded;
  recordUiItems(&recorded);
  present();
  // Recording stops here so that the later frames add nothing to `recorded` and the hooks hold no
  // pointer to this local once the test ends.
  recordUiItems(nullptr);
  const UiItem* field = findUiItem(recorded, "info", "##import");
  ASSERT_NE(field, nullptr);
  const ImVec2 centre = field->rect.GetCenter();
  present(centre);
  present(centre, true);  // a click on the import field starts editing it
  // The library works out its keyboard capture at the start of a frame from the item active by
  // then, so the press shows in WantCaptureKeyboard one frame later.
  present(centre);
  ASSERT_TRUE(ImGui::GetIO().WantCaptureKeyboard);
  EXPECT_FALSE(overlay.keyboardPassThrough);
  present(centre);
  EXPECT_FALSE(overlay.keyboardPassThrough);
  // A hidden frame begins no UI frame, so the library's capture flag is not refreshed and still
  // says the field is edited. The gate has to open because the overlay is hidden.
  overlay.visible = false;  // the hot key hides the overlay while the field is active
  present(centre);
  EXPECT_TRUE(overlay.keyboardPassThrough);
  EXPECT_TRUE(nativeEngine.touchDispatch);
}

TEST_F(OverlayHost, GatingBeforeAnySetUpLeavesBothGatesOpen) {
  overlay.visible = true;
  // Both gates start closed, so the test passes only if updateInputGating opens them itself, and
  // does so with no UI context to ask.
  nativeEngine.touchDispatch = false;
  overlay.keyboardPassThrough = false;
  updateInputGating();
  EXPECT_TRUE(nativeEngine.touchDispatch);
  EXPECT_TRUE(overlay.keyboardPassThrough);
}

TEST_F(OverlayHost, TheWindowsTakeTheirPlacesSizesAndFlags) {
  overlay.visible = true;
  present();
  const struct {
    const char* name;
    ImVec2 position;
    ImVec2 size;
  } rows[] = {{"info", {10, 10}, {350, 525}}, {"utilities", {385, 10}, {200, 320}}, {"hacks", {610, 10}, {300, 400}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ImGuiWindow* window = ImGui::FindWindowByName(row.name);
    ASSERT_NE(window, nullptr) << row.name;
    EXPECT_EQ(window->Pos, row.position) << row.name;
    EXPECT_EQ(window->Size, row.size) << row.name;
    // 43 = 1 + 2 + 8 + 32: no title bar, no resize, no scrollbar, no collapse. The no-move bit, 4,
    // is absent. The mask drops the higher bits, where the library keeps flags of its own.
    EXPECT_EQ(window->Flags & 0xFF, 43) << row.name;
  }
  EXPECT_EQ(overlayWindowFlags, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                    ImGuiWindowFlags_NoCollapse);
}

TEST(RealFrameSeconds, MeasuresRealTimeAndStaysPositive) {
  // The normal case is (now - previous) / frequency, as in (1016 - 1000) / 1000 = 0.016. A
  // previous count of 0 means no earlier frame and gives 1/60 instead of 5 seconds. Differences of
  // 0 or -100 and a frequency of 0 end at the floor of one microsecond, because the library's
  // NewFrame asserts a positive frame time.
  const struct {
    const char* what;
    int64_t now, previous, frequency;
    float seconds;
  } rows[] = {
      {"the first visible frame", 5000, 0, 1000, 1.0f / 60.0f},
      {"two real seconds, whatever the game's clock says", 3000, 1000, 1000, 2.0f},
      {"a frame of 16 ms", 1016, 1000, 1000, 0.016f},
      {"the counter did not move: a microsecond", 1000, 1000, 1000, 1.0f / 1000000.0f},
      {"the counter went backwards: a microsecond", 900, 1000, 1000, 1.0f / 1000000.0f},
      {"an unusable frequency: a microsecond", 2000, 1000, 0, 1.0f / 1000000.0f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const float seconds = realFrameSeconds(row.now, row.previous, row.frequency);
    // The tolerance is a tenth of the one microsecond floor, so a result of zero would not pass
    // for it.
    EXPECT_NEAR(seconds, row.seconds, 1e-7f) << row.now << " " << row.previous << " " << row.frequency;
    EXPECT_GT(seconds, 0.0f);
  }
}
