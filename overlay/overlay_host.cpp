#include "overlay/overlay_host.h"

#include "imgui.h"
#include "overlay/input_gating.h"
#include "overlay/overlay_platform.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_windows.h"

void buildOverlayFrame() {
  ImGui::NewFrame();
  drawBotWindow();
  drawUtilitiesWindow();
  drawHacksWindow();
  ImGui::EndFrame();
  ImGui::Render();
}

int DAVA_STDCALL overlaySwapBuffers(void* deviceContext) {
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
