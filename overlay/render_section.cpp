// The bot window's "Render" section: the switch with the reason a render cannot start, the
// progress of a running render and the last outcome (wrapped to the window's width), then its
// settings.
#include <algorithm>
#include <cinttypes>
#include <string>

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "imgui.h"
#include "overlay/overlay_windows.h"
#include "render/render_session.h"

namespace {

struct RenderSectionState {
  bool open = false;  // the section was open in the last frame; closed at load
};

RenderSectionState section;

const ImVec4 red(1.0f, 0.0f, 0.0f, 1.0f);
const ImVec4 grey(0.6f, 0.6f, 0.6f, 1.0f);

bool busy(RenderPhase phase) {
  return phase == RenderPhase::Armed || phase == RenderPhase::Running || phase == RenderPhase::Finishing;
}

// A line wrapped to the window's width, so that a long reason is read whole.
void wrappedLine(const ImVec4& colour, const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// The progress of a running render: frames written of those expected, the speed against real
// time and the time left; then what is still on its way to the encoder.
void drawProgress() {
  const uint64_t written = render.queue.written;
  const uint64_t queued = render.queue.captured - written + render.inFlight;
  ImGui::TextUnformatted(renderProgressText(renderCurrentProgress()).c_str());
  ImGui::Text("Captured %" PRIu64 ", queued %" PRIu64, render.captured.load(), queued);
}

void drawStatus() {
  const RenderPhase phase = render.phase;
  if (phase == RenderPhase::Running || phase == RenderPhase::Finishing) {
    drawProgress();
  } else if (render.settings.enabled && !busy(phase)) {
    const std::string problem =
        renderStartProblem(bot.mode == BotMode::Playback, bot.currentReplay != nullptr, fixedStep());
    if (!problem.empty()) wrappedLine(problem.rfind("cannot", 0) == 0 ? red : grey, problem);
  }
  const std::string message = renderMessage();
  if (!message.empty()) wrappedLine(phase == RenderPhase::Failed ? red : grey, message);
}

void drawSettings() {
  RenderSettings& settings = render.settings;
  ImGui::BeginDisabled(busy(render.phase));
  ImGui::PushItemWidth(170);  // room for the labels in the window's 350 pixels
  ImGui::InputText("Output name", settings.outputName, sizeof settings.outputName);
  if (ImGui::InputInt("Output FPS", &settings.outputRate) && settings.outputRate < 1) settings.outputRate = 1;
  int size[2] = {settings.width, settings.height};
  if (ImGui::InputInt2("Size (0: window)", size)) {
    settings.width = size[0] > 0 ? size[0] : 0;
    settings.height = size[1] > 0 ? size[1] : 0;
  }
  ImGui::InputText("Clickpack", settings.clickpack, sizeof settings.clickpack);
  // The level's frames as the replay's inputs count them, from 0 at its first frame.
  if (ImGui::InputInt("From frame", &settings.fromFrame) && settings.fromFrame < 0) settings.fromFrame = 0;
  if (ImGui::InputInt("To frame (0: end)", &settings.toFrame) && settings.toFrame < 0) settings.toFrame = 0;
  ImGui::SliderInt("Clicks volume %", &settings.clicksVolume, 0, 200);
  ImGui::Checkbox("No song", &settings.noSong);
  ImGui::BeginDisabled(settings.noSong);
  ImGui::SliderInt("Song volume %", &settings.songVolume, 0, 200);
  ImGui::EndDisabled();
  if (ImGui::InputFloat("Fade-out (s)", &settings.fadeOutSeconds, 0.5f, 1.0f, "%.1f") && settings.fadeOutSeconds < 0)
    settings.fadeOutSeconds = 0;
  ImGui::InputText("Encoder", settings.encoderCommand, sizeof settings.encoderCommand);
  ImGui::InputText("Mux", settings.muxCommand, sizeof settings.muxCommand);
  ImGui::PopItemWidth();
  ImGui::EndDisabled();
}

}  // namespace

bool renderSectionOpen() { return section.open; }

void drawRenderSection() {
  section.open = ImGui::CollapsingHeader("Render");
  if (!section.open) return;
  bool on = render.settings.enabled;
  if (ImGui::Checkbox("Render##switch", &on)) {
    const Replay* replay = bot.currentReplay.get();
    if (!on && replay)
      renderInputsPlayed(replay->inputs.data(), std::min<size_t>(bot.nextInput, replay->inputs.size()));
    renderSetEnabled(on);
  }
  // On the switch's line, so that the fields below keep their places.
  ImGui::SameLine();
  ImGui::BeginDisabled(busy(render.phase));
  ImGui::Checkbox("Real time", &render.settings.realTime);
  ImGui::EndDisabled();
  drawStatus();
  drawSettings();
}
