#include "overlay/input_gating.h"

#include "host/engine.h"
#include "imgui.h"
#include "overlay/overlay_state.h"

void updateInputGating() {
  // Without a UI context (its set-up not run) nothing is captured.
  const bool hasContext = ImGui::GetCurrentContext() != nullptr;
  const bool wantMouse = hasContext && ImGui::GetIO().WantCaptureMouse;
  const bool wantKeyboard = hasContext && ImGui::GetIO().WantCaptureKeyboard;
  engineSetTouchDispatch(!(overlay.visible && wantMouse));
  overlay.keyboardPassThrough = !(overlay.visible && wantKeyboard);
}
