#include "overlay/input_gating.h"

#include "host/engine.h"
#include "imgui.h"
#include "overlay/overlay_state.h"

void updateInputGating() {
  // Without a UI context (its set-up not run) nothing is captured.
  bool wantMouse = false;
  bool wantKeyboard = false;
  if (overlay.visible && ImGui::GetCurrentContext()) {
    const ImGuiIO& io = ImGui::GetIO();
    wantMouse = io.WantCaptureMouse;
    wantKeyboard = io.WantCaptureKeyboard;
  }
  engineSetTouchDispatch(!(overlay.visible && wantMouse));
  overlay.keyboardPassThrough = !(overlay.visible && wantKeyboard);
}
