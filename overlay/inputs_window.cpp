// The "Inputs" window. It only draws and calls the edits of core/: only the rows in view are
// built (the library's list clipper), so a replay of any length costs the frame the same.
#include "overlay/inputs_window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/bot_state.h"
#include "core/replay_save_as.h"
#include "core/status_line.h"
#include "imgui.h"
#include "overlay/overlay_windows.h"

InputsWindowState inputsWindow;

namespace {

const ImVec4 cyan(0.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 red(1.0f, 0.3f, 0.3f, 1.0f);

void suggestName(const Replay& replay) {
  const std::string name = unusedEditedName(replay.name);
  std::snprintf(inputsWindow.saveName, sizeof inputsWindow.saveName, "%s", name.c_str());
  inputsWindow.nameSuggestedFor = &replay;
  inputsWindow.confirmReplace = false;
}

// An edit is made at once when it makes no repeats; otherwise it waits for Mend or Refuse.
void ask(const InputEdit& edit) {
  EditPlan plan = planInputEdit(edit);
  if (plan.refusal.empty() && !plan.repeats.empty()) {
    const Replay& replay = *bot.currentReplay;
    inputsWindow.pending = true;
    inputsWindow.pendingEdit = edit;
    inputsWindow.pendingPlan = std::move(plan);
    inputsWindow.pendingReplay = &replay;
    inputsWindow.pendingCount = replay.inputs.size();
    inputsWindow.pendingFingerprint = inputFingerprint(replay.inputs);
    return;
  }
  makeInputEdit(edit, false);  // made, or refused with its reason
}

void selectRow(const Replay& replay, long row) {
  inputsWindow.selected = row;
  inputsWindow.moveFrame = replay.inputs[static_cast<size_t>(row)].frame;
}

// The first input at or after the frame (the last one when none is), selected and brought into view.
void jumpTo(const Replay& replay, int32_t frame) {
  if (replay.inputs.empty()) return;
  size_t row = 0;
  while (row + 1 < replay.inputs.size() && replay.inputs[row].frame < frame) ++row;
  selectRow(replay, static_cast<long>(row));
  inputsWindow.scrollTo = static_cast<long>(row);
}

void drawHeader(const Replay& replay) {
  const size_t undoable = undoableInputEdits();
  ImGui::BeginDisabled(undoable == 0);
  char undo[32];
  std::snprintf(undo, sizeof undo, "Undo (%lu)###undo", static_cast<unsigned long>(undoable));
  if (ImGui::Button(undo)) undoInputEdit();
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button("Go to frame")) jumpTo(replay, inputsWindow.gotoFrame);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(80);
  ImGui::InputInt("##goto", &inputsWindow.gotoFrame, 0, 0);
  ImGui::SameLine();
  if (ImGui::Button("Now")) jumpTo(replay, bot.frameCounter);
  ImGui::SameLine();
  const size_t count = replay.inputs.size();
  ImGui::Text("%lu %s", static_cast<unsigned long>(count), count == 1 ? "input" : "inputs");
}

// Put in a press or release for either player at the current frame.
void drawInsert() {
  ImGui::Text("At frame %ld:", static_cast<long>(bot.frameCounter));
  const struct {
    const char* label;
    bool pressed;
    bool playerFlag;
  } buttons[] = {
      {"Press 1", true, true}, {"Release 1", false, true}, {"Press 2", true, false}, {"Release 2", false, false}};
  for (const auto& button : buttons) {
    ImGui::SameLine();
    if (ImGui::Button(button.label)) ask({EditKind::Insert, 0, bot.frameCounter, button.pressed, button.playerFlag});
  }
}

void drawSelected(const Replay& replay) {
  if (inputsWindow.selected < 0 || static_cast<size_t>(inputsWindow.selected) >= replay.inputs.size()) {
    inputsWindow.selected = -1;
    ImGui::TextDisabled("Click a row to move or delete it.");
    return;
  }
  const size_t index = static_cast<size_t>(inputsWindow.selected);
  ImGui::Text("Input %lu to frame", static_cast<unsigned long>(index));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(80);
  ImGui::InputInt("##frame", &inputsWindow.moveFrame, 0, 0);
  ImGui::SameLine();
  // The row's place holds another input after the edit: the selection ends with it.
  if (ImGui::Button("Move")) {
    ask({EditKind::Move, index, inputsWindow.moveFrame, false, true});
    inputsWindow.selected = -1;
  }
  ImGui::SameLine();
  if (ImGui::Button("Delete")) {
    ask({EditKind::Delete, index, 0, false, true});
    inputsWindow.selected = -1;
  }
}

// An edit that makes repeats: what it would make, and the choice.
void drawPending() {
  const EditPlan& plan = inputsWindow.pendingPlan;
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextColored(red, "To %s breaks the alternation: %s.", plan.what.c_str(), plan.repeatText.c_str());
  ImGui::Text("Mend: %s.", plan.mendText.c_str());
  ImGui::PopTextWrapPos();
  if (ImGui::Button("Mend")) {
    // The edit names places in the list it was planned on: on any other it is not made.
    const Replay* replay = bot.currentReplay.get();
    if (replay == inputsWindow.pendingReplay && replay->inputs.size() == inputsWindow.pendingCount &&
        inputFingerprint(replay->inputs) == inputsWindow.pendingFingerprint) {
      makeInputEdit(inputsWindow.pendingEdit, true);
    } else {
      sayFailed("Inputs: not changed (%s): the replay has changed since (recorded, cut or imported)",
                plan.what.c_str());
    }
    inputsWindow.pending = false;
  }
  ImGui::SameLine();
  if (ImGui::Button("Refuse")) {
    sayFailed("Inputs: not changed (%s): %s", plan.what.c_str(), plan.repeatText.c_str());
    inputsWindow.pending = false;
  }
}

void saveUnder(bool replace) {
  const SaveAsOutcome outcome = saveReplayAs(inputsWindow.saveName, replace);
  inputsWindow.confirmReplace = outcome == SaveAsOutcome::Exists;
}

void drawSave() {
  ImGui::SameLine();
  ImGui::SetNextItemWidth(140);
  // A click selects the whole name (the one suggested, or the last), so that typing replaces it.
  ImGui::InputText("##saveName", inputsWindow.saveName, sizeof inputsWindow.saveName,
                   ImGuiInputTextFlags_AutoSelectAll);
  ImGui::SameLine();
  if (ImGui::Button("Save as")) saveUnder(false);
  if (!inputsWindow.confirmReplace) return;
  ImGui::TextColored(red, "replays\\%s.qfr is there already.", inputsWindow.saveName);
  if (ImGui::Button("Replace it")) saveUnder(true);
  ImGui::SameLine();
  if (ImGui::Button("Keep it")) inputsWindow.confirmReplace = false;
}

// One row: input number, frame, player, action. While a level runs, the rows at the frame
// counter are cyan, and where no input has that frame a cyan line above the first later one
// shows where it falls.
void drawRow(const Replay& replay, size_t index) {
  const Input& input = replay.inputs[index];
  if (bot.levelActive && input.frame > bot.frameCounter &&
      (index == 0 || replay.inputs[index - 1].frame < bot.frameCounter)) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float y = at.y - ImGui::GetStyle().ItemSpacing.y / 2;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, y), ImVec2(at.x + ImGui::GetContentRegionAvail().x, y),
                                        ImGui::GetColorU32(cyan));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%7lu %9ld     %d    %s", static_cast<unsigned long>(index),
                static_cast<long>(input.frame), playerNumber(input.playerFlag), input.pressed ? "press" : "release");
  const bool now = bot.levelActive && input.frame == bot.frameCounter;
  if (now) ImGui::PushStyleColor(ImGuiCol_Text, cyan);
  if (ImGui::Selectable(text, inputsWindow.selected == static_cast<long>(index)))
    selectRow(replay, static_cast<long>(index));
  if (now) ImGui::PopStyleColor();
}

void drawRows(const Replay& replay) {
  ImGui::TextUnformatted("  input     frame  player  action");
  // Rows 2 pixels apart; the list keeps room for a few of them when the lines above take the
  // window's height (a waiting edit's text), and the window scrolls instead.
  constexpr float rowGap = 2.0f;
  const float rowHeight = ImGui::GetTextLineHeight() + rowGap;
  ImGui::BeginChild("##rows", ImVec2(0, std::max(ImGui::GetContentRegionAvail().y, 4 * rowHeight)), false);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, rowGap));
  if (inputsWindow.scrollTo >= 0) {
    ImGui::SetScrollY(static_cast<float>(inputsWindow.scrollTo) * rowHeight);
    inputsWindow.scrollTo = -1;
  }
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(replay.inputs.size()), rowHeight);
  while (clipper.Step())
    for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) drawRow(replay, static_cast<size_t>(row));
  clipper.End();
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

}  // namespace

void toggleInputsWindow() {
  inputsWindow.open = !inputsWindow.open;
  if (inputsWindow.open && bot.currentReplay) suggestName(*bot.currentReplay);
}

void drawInputsWindow() {
  if (!inputsWindow.open) return;
  // Below the utilities window, over the empty foot of the hacks window, within the game's window.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(385, 340), ImGuiCond_Once, ImVec2(0, 0));
  ImGui::SetNextWindowSize(
      ImVec2(std::clamp(display.x - 395, 300.0f, 565.0f), std::clamp(display.y - 350, 200.0f, 420.0f)), ImGuiCond_Once);
  if (ImGui::Begin("Inputs", &inputsWindow.open, ImGuiWindowFlags_NoCollapse) && bot.currentReplay) {
    const Replay& replay = *bot.currentReplay;
    if (inputsWindow.nameSuggestedFor != &replay) suggestName(replay);
    drawHeader(replay);
    ImGui::BeginDisabled(inputsWindow.pending);
    drawInsert();
    drawSelected(replay);
    ImGui::EndDisabled();
    drawSave();
    if (inputsWindow.pending) drawPending();
    drawRows(replay);
  }
  ImGui::End();
}
