// setupOverlayStyle: the style values and colours, and the two fonts with their fallbacks.
#include <filesystem>
#include <fstream>
#include <string>

#include "imgui.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_style.h"
#include "overlay/windows_folder.h"
#include "overlay_ui.h"
#include "tests/support/named_rows.h"

namespace {

// The font tests read this file from the machine they run on. Where it is absent, readAll gives no
// bytes and the tests that expect a loaded font fail.
constexpr const char* systemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core

// Compares exactly, without a tolerance, so the expected values must be the same float literals
// that the style is set from.
bool sameColour(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// A "Windows folder" in the test's directory whose "\Fonts\Micross.ttf" holds the given bytes
// (natively the file seam reads the backslashes as separators).
void makeWindowsFolder(const std::string& fontBytes, const std::string& folder = "windows") {
  // The path is relative and so lands in the temporary directory that FreshBotState entered.
  // Missing parents are created too, which the four-level folder of the last test needs.
  std::filesystem::create_directories(folder + "/Fonts");
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // setupOverlayStyle opens the file.
  std::ofstream(folder + "/Fonts/Micross.ttf", std::ios::binary) << fontBytes;
}

// Binary mode keeps the font's bytes unchanged. A file that cannot be opened yields an empty
// string and no error.
std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The atlas as a renderer back end would use it: built, with a font NewFrame can draw with.
void expectUsableAtlas() {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // Asking for the pixels builds the atlas if that has not happened yet, and the library adds its
  // built-in font when none was added. That is why a font is found below even after a set-up that
  // loaded none.
  atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
  ASSERT_NE(pixels, nullptr);
  // A failed ASSERT leaves only this helper, not the test that called it, so the tests call it as
  // their last step.
  ASSERT_GE(atlas->Fonts.Size, 1);
  EXPECT_TRUE(atlas->Fonts[0]->IsLoaded());
  // A new context has a negative display size, which NewFrame rejects.
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  ImGui::NewFrame();
  ImGui::Text("drawn");
  ImGui::EndFrame();
}

// Creates a bare context and leaves setupOverlayStyle to each test, which can first arrange the
// Windows folder that the function will look in.
class OverlayStyle : public FreshBotState {
 protected:
  void SetUp() override {
    FreshBotState::SetUp();
    ImGui::CreateContext();
    // Must be cleared before the first NewFrame, which would load the settings file.
    ImGui::GetIO().IniFilename = nullptr;
  }
  void TearDown() override {
    ImGui::DestroyContext();
    FreshBotState::TearDown();
  }
};

}  // namespace

TEST_F(OverlayStyle, SetsEveryStyleValue) {
  setupOverlayStyle();
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.WindowPadding, ImVec2(15, 15));
  EXPECT_EQ(style.WindowRounding, 5);
  EXPECT_EQ(style.FramePadding, ImVec2(5, 5));
  EXPECT_EQ(style.FrameRounding, 4);
  EXPECT_EQ(style.ItemSpacing, ImVec2(12, 8));
  EXPECT_EQ(style.ItemInnerSpacing, ImVec2(8, 6));
  EXPECT_EQ(style.IndentSpacing, 25);
  EXPECT_EQ(style.ScrollbarSize, 15);
  EXPECT_EQ(style.ScrollbarRounding, 9);
  EXPECT_EQ(style.GrabMinSize, 5);
  EXPECT_EQ(style.GrabRounding, 3);
}

TEST_F(OverlayStyle, SetsTheTablesColoursAndKeepsTheOthersDark) {
  setupOverlayStyle();
  const ImGuiStyle& style = ImGui::GetStyle();
  const struct {
    ImGuiCol index;
    ImVec4 value;
  } set[] = {
      {ImGuiCol_Text, {0.80f, 0.80f, 0.83f, 1.00f}},
      {ImGuiCol_TextDisabled, {0.24f, 0.23f, 0.29f, 1.00f}},
      {ImGuiCol_WindowBg, {0.06f, 0.05f, 0.07f, 1.00f}},
      {ImGuiCol_PopupBg, {0.07f, 0.07f, 0.09f, 1.00f}},
      {ImGuiCol_Border, {0, 0, 0, 0}},
      {ImGuiCol_BorderShadow, {0, 0, 0, 0}},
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
      {ImGuiCol_ResizeGrip, {0, 0, 0, 0}},
      {ImGuiCol_ResizeGripHovered, {0.56f, 0.56f, 0.58f, 1.00f}},
      {ImGuiCol_ResizeGripActive, {0.06f, 0.05f, 0.07f, 1.00f}},
      {ImGuiCol_PlotLines, {0.40f, 0.39f, 0.38f, 0.63f}},
      {ImGuiCol_PlotLinesHovered, {0.25f, 1.00f, 0.00f, 1.00f}},
      {ImGuiCol_PlotHistogram, {0.40f, 0.39f, 0.38f, 0.63f}},
      {ImGuiCol_PlotHistogramHovered, {0.25f, 1.00f, 0.00f, 1.00f}},
      {ImGuiCol_TextSelectedBg, {0.25f, 1.00f, 0.00f, 0.43f}},
      {ImGuiCol_ModalWindowDimBg, {1.00f, 0.98f, 0.95f, 0.73f}},
  };
  // Marks the colours the table covers, so that the loop below can check the rest against the
  // library's dark theme.
  bool isSet[ImGuiCol_COUNT] = {};
  for (const auto& row : set) {
    EXPECT_TRUE(sameColour(style.Colors[row.index], row.value)) << ImGui::GetStyleColorName(row.index);
    isSet[row.index] = true;
  }
  // A style object of its own serves as the reference; the context's style, which is under test,
  // stays untouched.
  ImGuiStyle dark;
  ImGui::StyleColorsDark(&dark);
  int kept = 0;
  for (int index = 0; index < ImGuiCol_COUNT; ++index) {
    if (isSet[index]) continue;
    ++kept;
    EXPECT_TRUE(sameColour(style.Colors[index], dark.Colors[index])) << ImGui::GetStyleColorName(index);
  }
  // The 35 rows above and these 18 make up the library's 53 colours. A library version with more
  // colours fails here, so that someone decides whether the new ones stay dark.
  EXPECT_EQ(kept, 18);  // 13 of the older table and the 5 table colours
}

TEST_F(OverlayStyle, WithoutAWindowsFolderAddsNoFontAndTheBuiltInFontDraws) {
  setupOverlayStyle();
  EXPECT_EQ(overlay.bodyFont, nullptr);
  EXPECT_EQ(overlay.titleFont, nullptr);
  // Has to be checked before expectUsableAtlas, since building the atlas adds the built-in font
  // and the size would then be 1.
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 0);
  expectUsableAtlas();
}

TEST_F(OverlayStyle, LoadsTheSystemFontAtEighteenAndTwentyEightPixelsBodyFirst) {
  // The file and the folder's name must both be in place before setupOverlayStyle runs, because it
  // looks for the font during that call.
  makeWindowsFolder(readAll(systemFont));
  nativeWindowsFolder = "windows";
  setupOverlayStyle();
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ASSERT_NE(overlay.bodyFont, nullptr);
  ASSERT_NE(overlay.titleFont, nullptr);
  // One file gives two fonts, one for each size.
  ASSERT_EQ(atlas->Fonts.Size, 2);
  EXPECT_EQ(atlas->Fonts[0], overlay.bodyFont);  // the default font wherever none is pushed
  EXPECT_EQ(overlay.bodyFont->FontSize, 18.0f);
  EXPECT_EQ(overlay.titleFont->FontSize, 28.0f);
  EXPECT_TRUE(atlas->Flags & ImFontAtlasFlags_NoPowerOfTwoHeight);
  // Checked before expectUsableAtlas, which would build the atlas itself and so hide a set-up that
  // had not.
  EXPECT_TRUE(atlas->IsBuilt());
  expectUsableAtlas();
}

namespace {
// `bytes` is a function and not a string, so the system font is read only when its row runs. With
// `write` false not even the folder is created.
struct UnusableFontRow {
  const char* what;
  bool write;
  std::string (*bytes)();
};
// The rows go from no file at all to one with a genuine beginning. The tag is given its length of
// 4 because its first byte is zero, at which a plain C string would end; with the 200 bytes behind
// it the file has 204.
const UnusableFontRow unusableFontRows[] = {
    {"missing", false, [] { return std::string(); }},
    {"empty", true, [] { return std::string(); }},
    {"not a font", true, [] { return std::string("this is a text file, not a font, but it is long enough"); }},
    {"font tag with nothing behind", true, [] { return std::string("\0\1\0\0", 4) + std::string(200, '\0'); }},
    {"first kilobyte of a font", true, [] { return readAll(systemFont).substr(0, 1024); }},
};
using AFontFileThatCannotBeUsedFallsBackToTheBuiltInFont = RowsOn<OverlayStyle, UnusableFontRow>;
}  // namespace

TEST_P(AFontFileThatCannotBeUsedFallsBackToTheBuiltInFont, Row) {
  const UnusableFontRow& row = GetParam();
  if (row.write) makeWindowsFolder(row.bytes());
  // Set for the missing file too: that row names a folder that does not exist, unlike the earlier
  // test, where no folder is named.
  nativeWindowsFolder = "windows";
  setupOverlayStyle();
  EXPECT_EQ(overlay.bodyFont, nullptr) << row.what;
  EXPECT_EQ(overlay.titleFont, nullptr) << row.what;
  EXPECT_EQ(ImGui::GetStyle().WindowPadding, ImVec2(15, 15)) << row.what;  // the style is set anyway
  expectUsableAtlas();
}
INSTANTIATE_TEST_SUITE_P(OverlayStyle, AFontFileThatCannotBeUsedFallsBackToTheBuiltInFont,
                         testing::ValuesIn(unusableFontRows), RowName());

TEST_F(OverlayStyle, AWindowsFolderNamedInFourScriptsLoadsTheFont) {
  // The name mixes characters of one to four bytes in UTF-8; the last one also needs two units in
  // UTF-16.
  const std::string folder = "ウィンドウズ Système Кириллица 🎮";
  makeWindowsFolder(readAll(systemFont), folder);
  // Only the pointer is kept, so `folder` must live until the set-up has run. TearDown clears the
  // pointer after the string is gone.
  nativeWindowsFolder = folder.c_str();
  setupOverlayStyle();
  ASSERT_NE(overlay.bodyFont, nullptr);
  EXPECT_NE(overlay.titleFont, nullptr);
  expectUsableAtlas();
}

TEST_F(OverlayStyle, AWindowsFolderLongerThanAnyWindowsGivesLoadsNoFont) {
  // Four names of 200 bytes: 803 bytes with their separators, past the 780 that the longest
  // folder Windows gives (260 UTF-16 units) can take in UTF-8.
  const std::string name(200, 'w');
  // Split into four names because common file systems allow no more than 255 bytes in one.
  const std::string folder = name + "/" + name + "/" + name + "/" + name;
  // The font really is there, so a null bodyFont comes from the length of the path and not from a
  // missing file.
  makeWindowsFolder(readAll(systemFont), folder);
  nativeWindowsFolder = folder.c_str();
  setupOverlayStyle();
  EXPECT_EQ(overlay.bodyFont, nullptr);
  expectUsableAtlas();
}
