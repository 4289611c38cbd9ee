// The overlay in a real OpenGL window under Wine: a game-like frame is drawn and presented
// through overlaySwapBuffers; the back buffer, read just before the real wglSwapBuffers,
// shows the three windows in their places with the style's background and the title's colour.
#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imgui.h"
#include "overlay/overlay_host.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_wndproc.h"
#include "time/clock_speed.h"

namespace {

constexpr int width = 1000;
constexpr int height = 600;

struct Rgb {
  int r, g, b;
};

std::vector<UINT> gameMessages;      // what the game's own window procedure was given
std::vector<WPARAM> gameCharacters;  // the wParam of each WM_CHAR among them
LRESULT CALLBACK gameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  gameMessages.push_back(message);
  if (message == WM_CHAR) gameCharacters.push_back(wParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

SwapBuffersFn systemSwapBuffers = nullptr;
std::vector<uint8_t> backBuffer(width* height * 4);  // RGBA rows, bottom row first
int DAVA_STDCALL readThenSwap(void* deviceContext) {
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, backBuffer.data());
  return systemSwapBuffers(deviceContext);
}

Rgb pixel(int x, int y) {  // y counted from the top, as the overlay's windows are placed
  const uint8_t* at = &backBuffer[((height - 1 - y) * width + x) * 4];
  return {at[0], at[1], at[2]};
}

bool similar(Rgb a, Rgb b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string show(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// How many pixels of the rectangle have the colour.
int countColour(int x0, int y0, int x1, int y1, Rgb colour) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) count += similar(pixel(x, y), colour, 3);
  return count;
}

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

const Rgb gameColour{51, 102, 204};    // what the game clears its frame to
const Rgb windowColour{15, 13, 18};    // the style's window background (0.06, 0.05, 0.07)
const Rgb titleColour{255, 199, 43};   // "Dava" (1.00, 0.78, 0.17)
const Rgb subtitleColour{77, 77, 77};  // "Revev Ezez" (0.30, 0.30, 0.30)

// A game-like frame: cleared, with a quad of the game's own drawn in fixed function.
void drawGameFrame() {
  glViewport(0, 0, width, height);
  glClearColor(0.2f, 0.4f, 0.8f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(0.9f, 0.1f, 0.1f);
  glBegin(GL_QUADS);
  glVertex2f(0.90f, -0.90f);
  glVertex2f(0.98f, -0.90f);
  glVertex2f(0.98f, -0.98f);
  glVertex2f(0.90f, -0.98f);
  glEnd();
}

}  // namespace

// The game's window with its OpenGL context current, for the whole suite: the overlay's set-up
// happens once per process, as in the game.
class OverlayInAGlWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = gameWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DavaOverlayTestGame";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, windowClass.lpszClassName, "game", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                             nullptr, windowClass.hInstance, nullptr);
    dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cAlphaBits = 8;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
    gameContext = wglCreateContext(dc);
    wglMakeCurrent(dc, gameContext);
    systemSwapBuffers = reinterpret_cast<SwapBuffersFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "wglSwapBuffers")));
    overlay.realSwapBuffers = readThenSwap;
  }
  static void TearDownTestSuite() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(gameContext);
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr);
    ASSERT_NE(gameContext, nullptr);
    ASSERT_EQ(wglGetCurrentContext(), gameContext);
    ASSERT_NE(systemSwapBuffers, nullptr);
  }

  static inline HWND window = nullptr;
  static inline HDC dc = nullptr;
  static inline HGLRC gameContext = nullptr;
};

TEST_F(OverlayInAGlWindow, DrawsTheThreeWindowsOverTheGamesFrame) {
  // The first frame sets the overlay up while it is hidden and is presented as drawn.
  drawGameFrame();
  EXPECT_EQ(overlaySwapBuffers(dc), TRUE);
  ASSERT_TRUE(overlay.initialised);
  ImGui::GetIO().IniFilename = nullptr;  // no settings file from the test
  EXPECT_TRUE(similar(pixel(200, 300), gameColour)) << show(pixel(200, 300));
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&overlayWndProc));
  EXPECT_TRUE(IsWindowUnicode(window));  // text messages come in UTF-16
  EXPECT_NE(overlay.gameWndProc, nullptr);

  overlay.visible = true;
  GLfloat clearBefore[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearBefore);
  for (int frame = 0; frame < 4; ++frame) {
    pumpMessages();
    drawGameFrame();
    EXPECT_EQ(overlaySwapBuffers(dc), TRUE);
    EXPECT_EQ(wglGetCurrentContext(), gameContext);  // the game's context is back
  }
  GLfloat clearAfter[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearAfter);
  EXPECT_EQ(clearAfter[2], clearBefore[2]);  // the game's GL state is its own
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  // Inside each window, away from its widgets: the style's background.
  const struct {
    const char* where;
    int x, y;
  } inside[] = {{"info, right end", 340, 520},     {"info, left end", 20, 520},    {"utilities, right end", 570, 315},
                {"utilities, left end", 395, 315}, {"hacks, right end", 895, 395}, {"hacks, left end", 620, 395}};
  for (const auto& at : inside)
    EXPECT_TRUE(similar(pixel(at.x, at.y), windowColour)) << at.where << " " << show(pixel(at.x, at.y));
  // Between, beside and below the windows: the game's own picture.
  const struct {
    const char* where;
    int x, y;
  } outside[] = {{"gap info-utilities", 372, 300}, {"gap utilities-hacks", 597, 300}, {"right of hacks", 950, 200},
                 {"below info", 200, 560},         {"below utilities", 480, 360},     {"above the windows", 300, 5}};
  for (const auto& at : outside)
    EXPECT_TRUE(similar(pixel(at.x, at.y), gameColour)) << at.where << " " << show(pixel(at.x, at.y));
  EXPECT_TRUE(similar(pixel(970, 582), Rgb{230, 26, 26}, 3)) << show(pixel(970, 582));  // the game's quad

  // The title line of the bot window holds "Dava" and "Revev Ezez" in their colours.
  EXPECT_GT(countColour(20, 20, 200, 60, titleColour), 10);
  EXPECT_GT(countColour(20, 20, 340, 60, subtitleColour), 10);
  EXPECT_EQ(countColour(20, 100, 340, 520, titleColour), 0);  // only there

  // Without "\Fonts\Micross.ttf" in Wine's Windows folder the built-in font drew all this.
  char folder[MAX_PATH];
  GetWindowsDirectoryA(folder, sizeof folder);
  const bool fontPresent =
      GetFileAttributesA((std::string(folder) + "\\Fonts\\Micross.ttf").c_str()) != INVALID_FILE_ATTRIBUTES;
  EXPECT_EQ(overlay.bodyFont != nullptr, fontPresent);
  EXPECT_EQ(overlay.titleFont != nullptr, fontPresent);
}

TEST_F(OverlayInAGlWindow, TheWindowProcedureHandsTheLibrarysMessagesToItAndTheRestToTheGame) {
  if (!overlay.initialised) overlaySwapBuffers(dc);  // the first presented frame sets up
  ASSERT_EQ(overlay.gameWindow, window);
  gameMessages.clear();
  SendMessageA(window, WM_USER + 7, 0, 0);
  EXPECT_EQ(gameMessages, (std::vector<UINT>{WM_USER + 7}));
  gameMessages.clear();
  // A cursor-shape request over the client area is the library's, also while hidden.
  overlay.visible = false;
  EXPECT_EQ(overlayWndProc(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            1);
  EXPECT_TRUE(gameMessages.empty());
}

// Letters beyond the system's code page, and a surrogate pair, reach the UI's input queue as
// sent; the game's ANSI procedure gets them converted to its code page by Windows (é is 0xE9 in
// 1252, Wine's code page here).
TEST_F(OverlayInAGlWindow, TypedLettersReachTheUiInUtf16AndTheGameInItsCodePage) {
  if (!overlay.initialised) overlaySwapBuffers(dc);
  ImGuiIO& io = ImGui::GetIO();
  io.InputQueueCharacters.resize(0);
  const wchar_t typed[] = L"жλéラ\U0001F3AE";
  for (const wchar_t* unit = typed; *unit; ++unit) SendMessageW(window, WM_CHAR, *unit, 0);
  const std::vector<ImWchar> expected{0x0436, 0x03BB, 0x00E9, 0x30E9, 0x1F3AE};
  EXPECT_EQ(std::vector<ImWchar>(io.InputQueueCharacters.begin(), io.InputQueueCharacters.end()), expected);
  io.InputQueueCharacters.resize(0);

  gameCharacters.clear();
  SendMessageW(window, WM_CHAR, 0x00E9, 0);
  EXPECT_EQ(gameCharacters, (std::vector<WPARAM>{0xE9})) << "é in code page " << GetACP();
}

TEST_F(OverlayInAGlWindow, TheUiKeepsRealTimeWhileTheSpeedhackScalesTheClocks) {
  if (!overlay.initialised) overlaySwapBuffers(dc);
  applyClockSpeed(4.0f);
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
  LARGE_INTEGER frequency, before, after;
  QueryPerformanceFrequency(&frequency);
  overlay.visible = true;
  drawGameFrame();
  // The game's clock is read around both frames, so that its span holds the UI's frame whole
  // however long the thread waits for the processor on a busy machine.
  QueryPerformanceCounter(&before);
  overlaySwapBuffers(dc);
  Sleep(200);
  drawGameFrame();
  overlaySwapBuffers(dc);
  QueryPerformanceCounter(&after);
  const double gameSeconds = static_cast<double>(after.QuadPart - before.QuadPart) / frequency.QuadPart;
  const float uiSeconds = ImGui::GetIO().DeltaTime;
  applyClockSpeed(1.0f);
  overlay.visible = false;
  EXPECT_GT(gameSeconds, 0.6);  // the process's counter ran four times too fast
  EXPECT_GT(uiSeconds, 0.18f);  // the UI's frame took the real 0.2 s (more on a busy machine)
  EXPECT_LT(uiSeconds, gameSeconds / 2) << "the UI followed the scaled clock";
}
