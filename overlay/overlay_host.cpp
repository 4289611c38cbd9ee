#include "overlay/overlay_host.h"

#include "imgui.h"
#include "overlay/input_gating.h"
#include "overlay/overlay_platform.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_windows.h"
#include "render/render_capture.h"
#include "time/music_hooks.h"

namespace {

// One UI frame of the three windows, from NewFrame to Render; the draw data is then the
// library's (ImGui::GetDrawData).
void buildOverlayFrame() {
  ImGui::NewFrame();
  drawBotWindow();
  drawUtilitiesWindow();
  drawHacksWindow();
  ImGui::EndFrame();
  ImGui::Render();
}

}  // namespace

int DAVA_STDCALL overlaySwapBuffers(void* deviceContext) {
  renderCaptureFrame(deviceContext);  // the game's picture, before the overlay draws over it
  followRenderAudio();                // the game silent while a render runs, and heard again after
  if (!overlay.initialised) {
    overlay.drawingReady = overlayPlatformSetUp(deviceContext);  // never repeated
    overlay.initialised = true;
  }
  if (overlay.visible && overlay.drawingReady) {
    void* gameContext = overlayPlatformBeginFrame(deviceContext);
    buildOverlayFrame();
    overlayPlatformEndFrame(deviceContext, gameContext);
  }
  updateInputGating();
  return overlay.realSwapBuffers ? overlay.realSwapBuffers(deviceContext) : 0;
}
