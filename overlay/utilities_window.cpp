/*
 * Draws the utilities window afresh on each call, first the readouts, then the two inputs with
 * their buttons. The inputs edit the shared overlay fields in place, and the buttons pass them on
 * through applyFrameRate and applySpeed.
 */
#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "imgui.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_windows.h"
#include "overlay/speed_controls.h"

namespace {

const ImVec4 cyan(0.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

void drawUtilitiesWindow() {
  // With the Once condition, later calls leave the size and position alone.
  ImGui::SetNextWindowSize(ImVec2(200, 320), ImGuiCond_Once);
  ImGui::SetNextWindowPos(ImVec2(385, 10), ImGuiCond_Once, ImVec2(0, 0));
  ImGui::Begin("utilities", nullptr, overlayWindowFlags);

  ImGui::TextUnformatted("FPS: ");
  ImGui::SameLine();
  // The rate the game runs at; the engine may offer no way to tell.
  if (const double interval = frameInterval(); interval != 0.0) {
    // An interval of 0.004 s shows as 250.000000.
    ImGui::TextColored(cyan, "%f", 1.0 / interval);
  } else {
    ImGui::TextColored(cyan, "unavailable");
  }
  ImGui::TextUnformatted("Speed: ");
  ImGui::SameLine();
  // The applied speed, not the typed one, so a refused entry does not show here.
  ImGui::TextColored(cyan, "%f", static_cast<double>(overlay.appliedSpeed));
  ImGui::TextUnformatted("Frame: ");
  ImGui::SameLine();
  ImGui::TextColored(cyan, "%d", static_cast<int>(bot.frameCounter));

  ImGui::TextUnformatted("Set FPS: ");
  // Text after ## is an ID that is not drawn; it keeps the two inputs apart.
  ImGui::InputFloat("##fps", &overlay.fpsInput, 0.0f, 0.0f, "%.3f");  // step 0: no step buttons
  if (ImGui::Button("Apply FPS")) applyFrameRate();
  ImGui::NewLine();
  ImGui::TextUnformatted("Set Speed: ");
  ImGui::InputFloat("##speed", &overlay.speedInput, 0.0f, 0.0f, "%.3f");
  if (ImGui::Button("Apply Speedhack")) applySpeed();

  ImGui::End();
}
