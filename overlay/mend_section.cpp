// The bot window's "Mend" section: Take Over, its first-press option and the choice of a player
// recorded live over the other's playback.
#include "core/bot_state.h"
#include "core/live_player.h"
#include "core/take_over.h"
#include "imgui.h"
#include "overlay/overlay_windows.h"

namespace {

struct MendSectionState {
  bool open = false;  // the section was open in the last frame; closed at load
};

MendSectionState section;

void drawLiveChoice() {
  ImGui::TextUnformatted("Playback: record live");
  const auto choice = [](const char* label, LiveChoice value) {
    if (ImGui::RadioButton(label, livePlayer.choice == value)) livePlayer.choice = value;
  };
  choice("neither", LiveChoice::None);
  ImGui::SameLine();
  choice("player one", LiveChoice::PlayerOne);
  ImGui::SameLine();
  choice("player two", LiveChoice::PlayerTwo);
}

}  // namespace

bool mendSectionOpen() { return section.open; }

void drawMendSection() {
  section.open = ImGui::CollapsingHeader("Mend");
  if (!section.open) return;
  // The hot key's name on the button: the same switch, without the mouse.
  ImGui::BeginDisabled(bot.mode != BotMode::Playback || !bot.levelActive);
  if (ImGui::Button("Take Over (F8)")) takeOverNow();
  ImGui::EndDisabled();
  ImGui::Checkbox("Take over on my first press", &takeOver.onFirstPress);
  drawLiveChoice();
}
