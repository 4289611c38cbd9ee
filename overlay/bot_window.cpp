#include <algorithm>
#include <cstdio>

#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "core/mode_selection.h"
#include "core/replay_operations.h"
#include "core/status_line.h"
#include "files/replay_files.h"
#include "host/game_build.h"
#include "imgui.h"
#include "overlay/inputs_window.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_windows.h"

namespace {

const ImVec4 titleColour(1.00f, 0.78f, 0.17f, 1.00f);
const ImVec4 subtitleColour(0.30f, 0.30f, 0.30f, 1.00f);
const ImVec4 cyan(0.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 red(1.0f, 0.0f, 0.0f, 1.0f);

// Rows 3 to 6: the current Replay's name, literally, and its frame rate.
void drawReplaySummary(const Replay& replay) {
  ImGui::TextUnformatted("Current Replay Name: ");
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, replay.positionMode ? red : cyan);
  ImGui::TextUnformatted(replay.name.c_str(), replay.name.c_str() + replay.name.size());
  ImGui::PopStyleColor();

  ImGui::TextUnformatted("Replay FPS: ");
  ImGui::SameLine();
  const float rate = 1.0f / replayStep(replay.speed, replay.frameInterval);  // infinite for a zero step
  ImGui::TextColored(cyan, "%f", static_cast<double>(rate));
  // A small button keeps the line as high as its text: nothing below it moves.
  ImGui::SameLine();
  if (ImGui::SmallButton("Inputs")) toggleInputsWindow();
}

void drawModeSelector() {
  if (ImGui::RadioButton("Disable", bot.mode == BotMode::Disabled)) selectDisabledMode();
  ImGui::SameLine();
  if (ImGui::RadioButton("Record", bot.mode == BotMode::Record)) selectRecordMode();
  ImGui::SameLine();
  if (ImGui::RadioButton("Playback", bot.mode == BotMode::Playback)) selectPlaybackMode();
}

void drawImport() {
  ImGui::NewLine();
  ImGui::TextUnformatted("Import Replay by name\n(must be in replays folder)");
  // The text fields have no visible label: "##" hides the identity that follows it.
  ImGui::InputText("##import", overlay.importName, sizeof overlay.importName);
  if (ImGui::Button("Import")) importReplay(overlay.importName);
  ImGui::SameLine();
  if (ImGui::Button("Open Replays Folder")) openReplaysFolder();
}

// Rows 15 to 22, while a Replay exists.
void drawReplayTools() {
  ImGui::NewLine();
  ImGui::TextUnformatted("Override Recording Name");
  ImGui::InputText("##override", overlay.overrideName, sizeof overlay.overrideName);
  if (ImGui::Button("Apply")) overrideReplayName(overlay.overrideName);
  ImGui::SameLine();
  if (ImGui::Button("Manually Save to File")) saveReplay();
  ImGui::NewLine();
  ImGui::Checkbox("Make playback inaccurate but less laggy", &bot.inaccuratePlayback);
  ImGui::Checkbox("Ignore user input on playback", &bot.ignoreUserInput);
}

// How long the bot window shows an outcome of a save or import, in seconds: a failure longer.
constexpr float windowMargin = 10.0f;  // the window's place from the display's top left, and its room below
constexpr double doneShownSeconds = 5.0;
constexpr double failureShownSeconds = 10.0;

// The last save's or import's outcome, for a few seconds after it, wrapped to the window's width;
// failures in red. Last in the window, so that its coming and going moves nothing above it.
void drawStatusLine() {
  const double now = ImGui::GetTime();
  if (statusLine.serial != overlay.statusSerialShown) {
    overlay.statusSerialShown = statusLine.serial;
    overlay.statusShownSince = now;
  }
  if (statusLine.serial == 0 || statusLine.text.empty()) return;
  if (now - overlay.statusShownSince >= (statusLine.failed ? failureShownSeconds : doneShownSeconds)) return;
  if (statusLine.failed) ImGui::PushStyleColor(ImGuiCol_Text, red);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(statusLine.text.c_str(), statusLine.text.c_str() + statusLine.text.size());
  ImGui::PopTextWrapPos();
  if (statusLine.failed) ImGui::PopStyleColor();
}

}  // namespace

void drawBotWindow() {
  // 350 x 525; with a section open, tall enough for it (a height of 0 fits the content)
  // but no taller than the game's window leaves below the window's top, with a scrollbar for the
  // rest, so that every field of the section can be reached in a small game window.
  const bool tall = renderSectionOpen() || mendSectionOpen();
  const float room = std::max(100.0f, ImGui::GetIO().DisplaySize.y - 2 * windowMargin);
  const float lowest = tall ? std::min(525.0f, room) : 525.0f;
  ImGui::SetNextWindowSize(ImVec2(350, tall ? 0.0f : 525.0f), ImGuiCond_Always);
  ImGui::SetNextWindowSizeConstraints(ImVec2(350, lowest), ImVec2(350, tall ? room : 525.0f));
  ImGui::SetNextWindowPos(ImVec2(windowMargin, windowMargin), ImGuiCond_Once, ImVec2(0, 0));
  ImGui::Begin("info", nullptr, tall ? overlayWindowFlags & ~ImGuiWindowFlags_NoScrollbar : overlayWindowFlags);

  ImGui::PushFont(overlay.titleFont);  // none: the library's default font
  ImGui::TextColored(titleColour, "Dava");
  ImGui::SameLine();
  ImGui::TextColored(subtitleColour, "Revev Ezez");
  ImGui::PopFont();
  // The game build the bot is made for, small, on the title's line.
  ImGui::SameLine();
  ImGui::PushFont(overlay.bodyFont);
  ImGui::TextColored(subtitleColour, "GD %s", gameBuildName);
  ImGui::PopFont();

  ImGui::PushFont(overlay.bodyFont);
  if (bot.currentReplay) drawReplaySummary(*bot.currentReplay);
  drawModeSelector();
  drawImport();
  // Tested again: a Replay made by the buttons above shows its tools in this same frame.
  if (bot.currentReplay) drawReplayTools();
  drawRenderSection();
  drawMendSection();
  drawStatusLine();
  ImGui::PopFont();

  ImGui::End();
}
