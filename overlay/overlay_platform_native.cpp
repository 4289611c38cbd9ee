// The native overlay host: a headless UI context with a fixed display and frame time, no
// window and no renderer. The tests and benchmarks drive overlaySwapBuffers through it.
#include "imgui.h"
#include "overlay/overlay_platform.h"
#include "overlay/overlay_style.h"

namespace {

void prepareFrame() {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1024, 768);
  io.DeltaTime = 1.0f / 60.0f;
  // What a renderer back end does on its first frame: the atlas's texture data exists.
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

}  // namespace

bool overlayPlatformSetUp(void*) {
  ImGui::CreateContext();
  setupOverlayStyle();
  return true;
}

void* overlayPlatformBeginFrame(void*) {
  prepareFrame();
  return nullptr;
}

void overlayPlatformEndFrame(void*, void*) {}
