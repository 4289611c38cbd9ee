#include "overlay/overlay_style.h"

#include <cstring>
#include <string>
#include <vector>

#include "imgui.h"
#include "overlay/font_file_check.h"
#include "overlay/overlay_state.h"
#include "overlay/windows_folder.h"
#include "platform/os_files.h"

namespace {

struct StyleColour {
  ImGuiCol index;  // entry of the library's colour table
  ImVec4 value;    // red, green, blue, alpha
};

// Every colour the overlay sets. The others (child background, separators, tabs, the five
// table colours, drag-and-drop and navigation highlights) keep the library's dark defaults.
const StyleColour overlayColours[] = {
    {ImGuiCol_Text, {0.80f, 0.80f, 0.83f, 1.00f}},
    {ImGuiCol_TextDisabled, {0.24f, 0.23f, 0.29f, 1.00f}},
    {ImGuiCol_WindowBg, {0.06f, 0.05f, 0.07f, 1.00f}},
    {ImGuiCol_PopupBg, {0.07f, 0.07f, 0.09f, 1.00f}},
    {ImGuiCol_Border, {0.00f, 0.00f, 0.00f, 0.00f}},
    {ImGuiCol_BorderShadow, {0.00f, 0.00f, 0.00f, 0.00f}},
    {ImGuiCol_FrameBg, {0.10f, 0.09f, 0.12f, 1.00f}},
    {ImGuiCol_FrameBgHovered, {0.24f, 0.23f, 0.29f, 1.00f}},
    {ImGuiCol_FrameBgActive, {0.56f, 0.56f, 0.58f, 1.00f}},
    {ImGuiCol_TitleBg, {0.10f, 0.09f, 0.12f, 1.00f}},
    {ImGuiCol_TitleBgActive, {0.07f, 0.07f, 0.09f, 1.00f}},
    {ImGuiCol_TitleBgCollapsed, {1.00f, 0.98f, 0.95f, 0.75f}},
    {ImGuiCol_MenuBarBg, {0.10f, 0.09f, 0.12f, 1.00f}},
    {ImGuiCol_ScrollbarBg, {0.10f, 0.09f, 0.12f, 1.00f}},
    {ImGuiCol_ScrollbarGrab, {0.80f, 0.80f, 0.83f, 0.31f}},
    {ImGuiCol_ScrollbarGrabHovered, {0.56f, 0.56f, 0.58f, 1.00f}},
    {ImGuiCol_ScrollbarGrabActive, {0.06f, 0.05f, 0.07f, 1.00f}},
    {ImGuiCol_CheckMark, {0.80f, 0.80f, 0.83f, 0.31f}},
    {ImGuiCol_SliderGrab, {0.80f, 0.80f, 0.83f, 0.31f}},
    {ImGuiCol_SliderGrabActive, {0.06f, 0.05f, 0.07f, 1.00f}},
    {ImGuiCol_Button, {0.10f, 0.09f, 0.12f, 1.00f}},
    {ImGuiCol_ButtonHovered, {0.24f, 0.23f, 0.29f, 1.00f}},
    {ImGuiCol_ButtonActive, {0.56f, 0.56f, 0.58f, 1.00f}},
    {ImGuiCol_Header, {0.10f, 0.09f, 0.12f, 1.00f}},
    {ImGuiCol_HeaderHovered, {0.56f, 0.56f, 0.58f, 1.00f}},
    {ImGuiCol_HeaderActive, {0.06f, 0.05f, 0.07f, 1.00f}},
    {ImGuiCol_ResizeGrip, {0.00f, 0.00f, 0.00f, 0.00f}},
    {ImGuiCol_ResizeGripHovered, {0.56f, 0.56f, 0.58f, 1.00f}},
    {ImGuiCol_ResizeGripActive, {0.06f, 0.05f, 0.07f, 1.00f}},
    {ImGuiCol_PlotLines, {0.40f, 0.39f, 0.38f, 0.63f}},
    {ImGuiCol_PlotLinesHovered, {0.25f, 1.00f, 0.00f, 1.00f}},
    {ImGuiCol_PlotHistogram, {0.40f, 0.39f, 0.38f, 0.63f}},
    {ImGuiCol_PlotHistogramHovered, {0.25f, 1.00f, 0.00f, 1.00f}},
    {ImGuiCol_TextSelectedBg, {0.25f, 1.00f, 0.00f, 0.43f}},
    {ImGuiCol_ModalWindowDimBg, {1.00f, 0.98f, 0.95f, 0.73f}},
};

void setStyleValues() {
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(15, 15);
  style.WindowRounding = 5;
  style.FramePadding = ImVec2(5, 5);
  style.FrameRounding = 4;
  style.ItemSpacing = ImVec2(12, 8);
  style.ItemInnerSpacing = ImVec2(8, 6);
  style.IndentSpacing = 25;
  style.ScrollbarSize = 15;
  style.ScrollbarRounding = 9;
  style.GrabMinSize = 5;
  style.GrabRounding = 3;
  for (const StyleColour& colour : overlayColours) style.Colors[colour.index] = colour.value;
}

// The file is read once here, through the file seam (the library's own reader opens a UTF-8
// path with the narrow fopen under this compiler); both sizes are made from that copy.
void loadFonts(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!osReadFile(path.c_str(), bytes) || !fontFileLooksWhole(bytes.data(), bytes.size()))
    return;  // the atlas stays empty and gets the built-in font on first use
  const size_t size = bytes.size();
  void* data = IM_ALLOC(size);
  void* titleData = IM_ALLOC(size);
  std::memcpy(data, bytes.data(), size);
  std::memcpy(titleData, bytes.data(), size);

  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->ClearFonts();
  atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  // The atlas owns and frees both copies.
  overlay.bodyFont = atlas->AddFontFromMemoryTTF(data, static_cast<int>(size), 18.0f);
  overlay.titleFont = atlas->AddFontFromMemoryTTF(titleData, static_cast<int>(size), 28.0f);
  if (atlas->Build()) return;

  // A file the reader could not use: the built-in font instead, never an empty atlas.
  atlas->Clear();
  overlay.bodyFont = nullptr;
  overlay.titleFont = nullptr;
  atlas->AddFontDefault();
  atlas->Build();
}

}  // namespace

void setupOverlayStyle() {
  setStyleValues();
  // Room for the longest folder Windows gives (260 UTF-16 units) at up to 3 UTF-8 bytes each.
  char folder[3 * 260];
  if (windowsFolder(folder, sizeof folder) == 0) return;
  loadFonts(std::string(folder) + "\\Fonts\\Micross.ttf");
}
