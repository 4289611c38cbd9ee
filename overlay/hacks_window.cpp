/*
 * Draws the window of switches for speed, respawn, death effect, music and frame advance. Each
 * checkbox writes straight into shared state and returns true only in the frame it is clicked, so
 * the follow-up call runs once per click, not every frame.
 */
#include "core/bot_state.h"
#include "imgui.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_windows.h"
#include "time/audio_speed.h"
#include "tweaks/code_patches.h"

void drawHacksWindow() {
  ImGui::SetNextWindowSize(ImVec2(300, 400), ImGuiCond_Once);
  ImGui::SetNextWindowPos(ImVec2(610, 10), ImGuiCond_Once, ImVec2(0, 0));
  ImGui::Begin("hacks", nullptr, overlayWindowFlags);

  // Each action runs after the click has flipped its switch.
  if (ImGui::Checkbox("Speedhack Audio", &audioSpeed.audioSpeedEnabled)) switchAudioSpeed(overlay.appliedSpeed);
  if (ImGui::Checkbox("Fast Respawn", &tweaks.fastRespawn)) fastRespawnClicked();
  if (ImGui::Checkbox("Disable Death Effect", &tweaks.disableDeathEffect)) disableDeathEffectClicked();
  if (ImGui::Checkbox("Practice Music", &tweaks.practiceMusic)) practiceMusicClicked();
  ImGui::Checkbox("Frame Advance", &bot.frameAdvance);  // read by the level's frame step

  // Must be reached whatever Begin returned, as the library pairs the two.
  ImGui::End();
}
